// Voice typing through the real program, end to end: a signed-in user holds the shortcut in
// another application (a GTK window with one text field), speaks into the virtual microphone,
// releases, and the formatted text lands in that field, once pasted and once typed. The
// back-end stand-in issues the recognition key and formats the text; the recognition stand-in
// checks the key, receives the audio and answers with its script.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { requireDesktop } from "./lib/env.mjs";
import { pageText } from "./lib/session.mjs";
import { waitFor } from "./lib/wait.mjs";
import { activeWindow, coversNothing, isViewable, shapeExtents, windowsNamed } from "./lib/x11.mjs";
import { ORGANIZATION, dictate, holdShortcut, play, releaseShortcut, setSetting, startVoiceTyping, watchOverlay } from "./lib/voice.mjs";

const logTail = (home) => (existsSync(home.logFile) ? readFileSync(home.logFile, "utf8").split("\n").slice(-40).join("\n") : "(no log)");

describe("voice typing into another application", { concurrency: false }, () => {
  let fx;
  let backend;
  let recognition;
  let home;
  let session;
  let target;
  let speech;

  before(async (t) => {
    if (!requireDesktop(t)) return;
    fx = await startVoiceTyping({ binary: process.env.QUOREL_BINARY });
    ({ backend, recognition, home, session, target, speech } = fx);
  });

  after(() => fx?.stop());

  const cases = [
    // Pasted text reaches the field in one change, typed text a character at a time.
    { method: "clipboard", spoken: "Paste this dictation please.", changes: (n) => n === 1 },
    { method: "by_character", spoken: "Type this one, key by key!", changes: (n, text) => n >= text.length },
  ];

  for (const { method, spoken, changes } of cases) {
    it(`inserts the formatted dictation with method "${method}", leaving the clipboard as it was`, async (t) => {
      if (!requireDesktop(t)) return;
      await session.window("settings");
      await setSetting(session, ORGANIZATION, "textInsertionMethod", method);
      await setSetting(session, ORGANIZATION, "restoreClipboard", true);

      const copied = `copied before the ${method} dictation`;
      await target.clear();
      await target.copy(copied);
      await target.present();
      await waitFor("the text target to be the active window", () => windowsNamed(target.title).includes(activeWindow()));

      recognition.setScript({ text: spoken, msPerToken: 200 });
      const sessionsBefore = recognition.sessions.length;
      const overlay = await watchOverlay(session);
      const { record: stream } = await dictate({ overlay, speech, recognition, sessionsBefore });

      // The stand-in got a valid start and the speech itself, not silence.
      assert.equal(stream.rejected, null);
      assert.equal(stream.keyOrganizationId, ORGANIZATION);
      assert.equal(stream.start.audio_format, "pcm_s16le");
      assert.equal(stream.start.sample_rate, 16000);
      assert.equal(stream.start.num_channels, 1);
      assert.ok(stream.audio.peak > 3000, `audio peak ${stream.audio.peak}`);
      assert.ok(stream.audio.nonZeroSamples > 16000, `${stream.audio.nonZeroSamples} non-zero samples`);

      // The stand-in's formatting marks the style it was asked for.
      const expected = `[plain] ${spoken}`;
      // The inserted text is the finished text and one space, ready for the next dictation.
      await waitFor("the dictation in the text field", () => target.field === `${expected} `).catch(async (error) => {
        // What each side saw, to tell where the dictation stopped.
        const record = recognition.sessions.find((s) => s.id === stream.id);
        const requests = backend.requests.map((r) => `${r.method} ${r.path} ${r.status}`).slice(-8);
        const events = (await overlay.events().catch(() => [])).map((e) => e.name);
        throw new Error(`${error.message}; field ${JSON.stringify(target.field)}; overlay events ${events}; stand-in ${JSON.stringify({ ...record, start: undefined })}; back end ${requests}; log:\n${logTail(home)}`);
      });
      assert.ok(changes(target.fieldChanges.length, `${expected} `), `${target.fieldChanges.length} changes of the field`);
      await waitFor("the end-of-audio frame and the finished answer", () => {
        const record = recognition.sessions.find((s) => s.id === stream.id);
        return record.finalizeReceived && record.finishedSent;
      });
      const format = backend.requests.filter((r) => r.path === "/api/v1/llm/smart-format").at(-1);
      assert.equal(format.body.text, spoken);
      assert.equal(format.status, 200);

      await waitFor("the clipboard to hold what the user had copied", async () => (await target.readClipboard()) === copied);

      await session.window("settings");
      const history = await session.invoke("get_transcriptions", { organizationId: ORGANIZATION });
      const record = history.ok?.find((r) => r.text === expected);
      assert.ok(record, `history: ${JSON.stringify(history)}`);
      assert.equal(record.originalText, spoken);
      assert.equal(record.textStyle, "plain");
      await waitFor("the home page's history to list the dictation", async () => (await pageText(session)).includes(expected)).catch(async (error) => {
        throw new Error(`${error.message}; the page shows: ${(await pageText(session)).replace(/\s+/g, " ").slice(0, 1500)}`);
      });
    });
  }

  // The desktop runs a window manager without a compositor: the overlay cannot be see-through,
  // so it shows exactly what it draws while listening and covers nothing otherwise.
  it("shows the overlay's pill without a compositor while listening, and nothing once it faded", async (t) => {
    if (!requireDesktop(t)) return;
    const [overlayId] = await waitFor("the overlay window", () => {
      const ids = windowsNamed("Recording").filter(isViewable);
      return ids.length ? ids : null;
    });
    assert.ok(coversNothing(overlayId), "an idle overlay covers nothing");
    await target.clear();
    await target.present();
    await waitFor("the text target to be the active window", () => windowsNamed(target.title).includes(activeWindow()));
    recognition.setScript({ text: "Shape of the overlay.", msPerToken: 200 });
    const overlay = await watchOverlay(session);
    const pill = () =>
      session.execute(`const pill = document.querySelector('[data-testid="overlay-pill"]');
        const box = pill.getBoundingClientRect();
        return { x: box.left, y: box.top, width: box.width, height: box.height, opacity: Number(getComputedStyle(pill).opacity) };`);
    const covers = (shape, box) =>
      !!shape && shape.x <= box.x && shape.y <= box.y && shape.x + shape.width >= box.x + box.width && shape.y + shape.height >= box.y + box.height;

    let released = false;
    try {
      await holdShortcut(overlay);
      await waitFor("recording_started", () => overlay.seen("recording_started"));
      const playing = play(speech);
      // The pill is in place and opaque; the window's shape holds all of it, and not the screen.
      const { box, shape } = await waitFor("the overlay's shape to hold its pill", async () => {
        const now = await pill();
        const extents = shapeExtents(overlayId);
        return now.opacity === 1 && now.width > 0 && covers(extents, now) ? { box: now, shape: extents } : null;
      }).catch(async (error) => {
        throw new Error(`${error.message}; pill ${JSON.stringify(await pill())}; shape ${JSON.stringify(shapeExtents(overlayId))}; log:\n${logTail(home)}`);
      });
      assert.ok(shape.width < 1280 && shape.height < 400, `a shape of ${JSON.stringify(shape)} around the pill ${JSON.stringify(box)}`);
      await playing;
      releaseShortcut();
      released = true;
    } finally {
      if (!released) releaseShortcut();
    }
    await waitFor("transcription_finished", () => overlay.seen("transcription_finished"));
    await waitFor("the overlay to cover nothing once faded", () => coversNothing(overlayId));
  });

  // Last: the refused key ends the session, as a sign-out on another device would.
  it("asks the user to sign in when the back end refuses the recognition key", async (t) => {
    if (!requireDesktop(t)) return;
    backend.addKnob({ match: { path: "/api/v1/stt/temporary-api-key" }, answer: { status: 401, json: { detail: "Authentication credentials were not provided." } } });
    const overlay = await watchOverlay(session);
    let warning;
    try {
      await holdShortcut(overlay);
      await waitFor("recording_started", () => overlay.seen("recording_started"));
      warning = await waitFor("the overlay's warning", async () => {
        const text = await session.execute(`return document.querySelector('[role="alert"]')?.textContent ?? null;`);
        return text?.includes("sign in") ? text : null;
      });
    } finally {
      releaseShortcut();
    }
    assert.equal(warning, "UnauthenticatedPlease sign in to use voice typing.");
    await waitFor("transcription_finished", () => overlay.seen("transcription_finished"));
  });
});


