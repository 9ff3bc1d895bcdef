// The save road of a recording under a kill, and picked files that hold no audio, in the real
// program. A recording of about four seconds is saved while the back end holds the save request;
// the program is killed once the request is out, and the back end makes the record after the
// program has gone. Started again, the recording is back, paused; Save uploads its whole audio
// once, into the record the interrupted save made, and no empty record is left. Then an empty
// .wav and a text file named .mp3 are picked: each is refused with a message naming it, and
// nothing is created.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { requireDesktop } from "./lib/env.mjs";
import { pickInFileDialog } from "./lib/fileDialog.mjs";
import { startSignedInProgram } from "./lib/program.mjs";
import { killProgram } from "./lib/programProcess.mjs";
import { pageText } from "./lib/session.mjs";
import { buttonState, clickLabel, clickLink, pathname } from "./lib/ui.mjs";
import { waitFor } from "./lib/wait.mjs";
import { startSession } from "./lib/webdriver.mjs";

const SAVE_PATH = "/api/v1/transcriptions/";

// Seconds of audio a WAV file holds on disk (its data bytes at the header's byte rate; a segment
// being written has no final sizes in its header yet).
function wavDataSeconds(path) {
  const bytes = readFileSync(path);
  const at = bytes.indexOf("data");
  return (bytes.length - (at + 8)) / bytes.readUInt32LE(28);
}

describe("the save road under a kill, and picked files without audio", { concurrency: false }, () => {
  let fx;
  const binary = process.env.QUOREL_BINARY;
  const recordings = () => join(fx.data, "recordings");
  const sessionFile = () => join(fx.data, "recording-session.json");
  const stored = () => (existsSync(sessionFile()) ? JSON.parse(readFileSync(sessionFile(), "utf8")) : {});
  const saveRequests = () => fx.backend.requests.filter((r) => r.method === "POST" && r.path === SAVE_PATH);

  async function openTranscribe() {
    await waitFor("the Talvera link", () => clickLink(fx.session, "Talvera"));
    await waitFor("the Transcribe page", async () => (await pathname(fx.session)) === "/transcribe" && (await buttonState(fx.session)) !== null);
  }

  before(async (t) => {
    if (!requireDesktop(t)) return;
    fx = await startSignedInProgram({ binary, backendConfig: { transcriptionMode: "scripted", scriptedTranscript: "Kept whole.", waitTimeoutMs: 5000 } });
  });

  after(async () => {
    await fx?.stop();
  });

  it("a kill while the back end holds the save request loses nothing: the whole audio is uploaded once", { timeout: 240_000 }, async (t) => {
    if (!requireDesktop(t)) return;
    await openTranscribe();
    await clickLabel(fx.session, "Start recording");
    await waitFor("the recording state", async () => (await buttonState(fx.session)) === "recording");
    const sessionId = await waitFor("the session record", () => stored().recordingState?.sessionId);
    // About four seconds of audio on disk (the recording's own clock, not the test's).
    const segments = () => (existsSync(recordings()) ? readdirSync(recordings()).filter((f) => f.startsWith(`${sessionId}_seg`)) : []);
    const recorded = () => segments().reduce((sum, f) => sum + wavDataSeconds(join(recordings(), f)), 0);
    await waitFor("four seconds recorded", () => recorded() >= 4, { timeoutMs: 30_000 }).catch((error) => {
      throw new Error(`${error.message}; segments ${JSON.stringify(segments())}, ${recorded()} s`);
    });

    // The back end takes its time: the record is made, and answered, 4 s after the request.
    fx.backend.addKnob({ match: { method: "POST", path: SAVE_PATH }, answer: { delayMs: 4000 }, times: 1 });
    await clickLabel(fx.session, "Pause recording");
    await waitFor("the paused state", async () => (await buttonState(fx.session)) === "paused");
    await clickLabel(fx.session, "Save recording");
    const first = await waitFor("the save request to be out", () => saveRequests().find((r) => r.body?.session_id === sessionId));
    const mergedSeconds = wavDataSeconds(join(recordings(), `${sessionId}.wav`));
    assert.ok(mergedSeconds >= 3.9, `${mergedSeconds} s merged`);
    await killProgram(fx.session, binary);

    // The back end answers nobody, but the record exists now, with no audio.
    await waitFor("the held request to be answered", () => first.status !== null, { timeoutMs: 15_000 });
    assert.equal(first.status, 201);
    const orphan = fx.backend.data.transcriptions.find((r) => r.name === first.body.name);
    assert.equal(orphan?.async_transcription_status, "not_started");
    assert.equal(stored().recordingState?.isPaused, true, "Save pressed: the session waits, paused");

    fx.session = await startSession({ binary, env: fx.home.env });
    await fx.session.window("settings");
    await waitFor("the recording back on its page, paused", async () => (await pathname(fx.session)) === "/transcribe" && (await buttonState(fx.session)) === "paused", { timeoutMs: 60_000 });
    await clickLabel(fx.session, "Save recording");
    const path = await waitFor("the record's page", async () => {
      const p = await pathname(fx.session);
      return /^\/transcription\/[0-9a-f-]+$/.test(p) ? p : null;
    }, { timeoutMs: 60_000 });
    const id = path.split("/").pop();

    // Into the record the interrupted save made; no second one, none left empty.
    assert.equal(id, orphan.id);
    assert.equal(saveRequests().filter((r) => r.body?.session_id === sessionId).length, 1);
    assert.deepEqual(fx.backend.data.transcriptions.filter((r) => r.name === first.body.name).map((r) => r.id), [id]);
    const uploaded = fx.backend.storage.list().filter((o) => o.key.startsWith(`transcriptions/${id}/`));
    assert.equal(uploaded.length, 1, `storage: ${JSON.stringify(fx.backend.storage.list())}`);
    const seconds = wavDataSeconds(uploaded[0].path);
    assert.ok(Math.abs(seconds - mergedSeconds) < 0.01 && seconds >= 3.9, `${seconds} s uploaded of ${mergedSeconds} s recorded`);
    const trigger = fx.backend.requests.find((r) => r.path === `/api/v1/transcriptions/${id}/async-transcription-bucket`);
    assert.ok(Math.abs(trigger.body.duration_ms - seconds * 1000) < 100, `duration sent ${trigger.body.duration_ms} ms for ${seconds} s`);
    await waitFor("the final transcript", () => fx.backend.data.transcriptions.find((r) => r.id === id)?.async_transcription_status === "completed", { timeoutMs: 60_000 });
    await waitFor("the save road to end", () => stored().recordingState === undefined && stored().uploadState === undefined);
  });

  it("a picked file without audio is refused, naming it, and nothing is created", { timeout: 240_000 }, async (t) => {
    if (!requireDesktop(t)) return;
    await openTranscribe();
    const empty = join(fx.home.root, "empty.wav");
    writeFileSync(empty, "");
    const text = join(fx.home.root, "minutes.mp3");
    writeFileSync(text, "These are the minutes of the meeting, not a sound.\n");
    const before = { saves: saveRequests().length, files: readdirSync(recordings()).sort() };

    for (const [file, name] of [
      [empty, "empty.wav"],
      [text, "minutes.mp3"],
    ]) {
      await waitFor("the upload button to be free", () => fx.session.execute(`const b = document.querySelector('[aria-label="Upload a file"]'); return !!b && b.getAttribute("aria-disabled") !== "true";`));
      await clickLabel(fx.session, "Upload a file");
      await pickInFileDialog(file);
      await waitFor(`the refusal naming ${name}`, async () => (await pageText(fx.session)).includes(`"${name}" cannot be transcribed`));
    }
    assert.equal(saveRequests().length, before.saves, "no record was asked for");
    assert.deepEqual(readdirSync(recordings()).sort(), before.files, "nothing was copied");
    assert.equal(await pathname(fx.session), "/transcribe");
  });
});
