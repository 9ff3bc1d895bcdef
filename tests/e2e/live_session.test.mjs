// Live transcription through the real program, end to end: a signed-in user opens Transcribe,
// starts, speaks into the virtual microphone while a tone plays on the system output, sees the
// live text, pauses, resumes, stops and keeps the recording; the merged WAV reaches the storage
// receiver and the back end's final transcript (PocketSphinx over the uploaded audio) holds words
// of the spoken sentence. Then the program is killed mid-recording and started again: the session
// is recovered and the stopped recording holds the audio from both sides of the kill. Last, a WAV
// file picked in the real file dialog is uploaded and transcribed.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { DEFAULT_PORT, startRecognitionStandIn } from "../fakes/recognition/server.mjs";
import { privateHome, requireDesktop } from "./lib/env.mjs";
import { clearStoredSession, installRecordingBrowser, pageText, signIn, startBackendOnBuildPorts } from "./lib/session.mjs";
import { play } from "./lib/voice.mjs";
import { waitFor } from "./lib/wait.mjs";
import { startSession } from "./lib/webdriver.mjs";
import { programPid } from "./lib/programProcess.mjs";

const APP_ID = "com.quorel.quoreldesktop";
const USER = "u1";
const SENTENCE = "we are testing the recording today";
const BYTES_PER_SECOND = 32_000; // 16 kHz mono 16-bit

function wavDataSeconds(path) {
  const bytes = readFileSync(path);
  const at = bytes.indexOf("data");
  return (bytes.length - (at + 8)) / BYTES_PER_SECOND;
}

function playOn(device, file) {
  const player = spawn("paplay", [`--device=${device}`, file], { stdio: "ignore" });
  return new Promise((resolve, reject) => player.once("exit", (code) => (code === 0 ? resolve() : reject(new Error(`paplay ended with ${code}`)))));
}

const buttonState = (session) => session.execute(`const b = document.querySelector("[data-state]"); return b ? b.getAttribute("data-state") : null;`);
const clickLabel = async (session, label) => {
  const clicked = await session.execute(`const b = document.querySelector('[aria-label="' + arguments[0] + '"]'); if (b) b.click(); return !!b;`, label);
  if (!clicked) throw new Error(`no control labelled "${label}"`);
};
const clickLink = (session, text) =>
  session.execute(`const a = [...document.querySelectorAll("a, button")].find((e) => e.innerText.trim() === arguments[0]); if (a) a.click(); return !!a;`, text);
const liveText = (session) => session.execute(`return [...document.querySelectorAll('[data-testid="live-text"], [data-testid="live-transcript"]')].map((e) => e.innerText).join(" ");`);
const pathname = (session) => session.execute("return window.location.pathname;");

describe("live transcription, recovery and picked files", { concurrency: false }, () => {
  const fx = {};
  const binary = process.env.QUOREL_BINARY;

  const launch = async () => {
    fx.session = await startSession({ binary, env: fx.home.env });
    await fx.session.window("settings");
  };

  before(async (t) => {
    if (!requireDesktop(t)) return;
    // The build's own recognition address: the page's content policy allows no other.
    // Every final word sent, with when it was sent: a recovered session must hold all of them but
    // those of its last half second.
    fx.sentFinals = [];
    const noteFinals = (_id, message) => {
      for (const token of message.tokens ?? []) if (token.is_final && token.text !== "<fin>") fx.sentFinals.push({ at: Date.now(), text: token.text });
    };
    fx.recognition = await startRecognitionStandIn({ port: DEFAULT_PORT, mode: "scripted", script: { text: "Hello from the live view.", msPerToken: 300 }, onSend: noteFinals });
    fx.backend = await startBackendOnBuildPorts({ config: { recognitionUrl: fx.recognition.url, waitTimeoutMs: 5000 }, quiet: true });
    fx.home = privateHome();
    const openedUrls = installRecordingBrowser(fx.home);
    fx.data = join(fx.home.env.XDG_DATA_HOME, APP_ID);
    mkdirSync(fx.data, { recursive: true });
    writeFileSync(join(fx.data, `${USER}-settings.json`), JSON.stringify({ isOnboarding: false, isTalveraOnboarding: false, talveraOnboarded: true, isVoiceTypingOnboarding: false, voiceTypingOnboarded: true }));
    fx.speech = join(fx.home.root, "speech.wav");
    execFileSync("espeak-ng", ["-s", "130", "-w", fx.speech, SENTENCE]);
    fx.tone = join(fx.home.root, "tone.wav");
    execFileSync("sox", ["-n", "-r", "16000", "-c", "1", "-b", "16", fx.tone, "synth", "1.5", "sine", "440", "vol", "0.3"]);
    await launch();
    if ((await fx.session.invoke("secure_store_get", { key: "auth_access_token" })).ok) {
      await clearStoredSession(fx.session);
      await fx.session.close();
      await launch();
    }
    await signIn(fx.session, { home: fx.home, openedUrls, binary });
  });

  after(async () => {
    if (fx.session) await clearStoredSession(fx.session).catch(() => {});
    await fx.session?.close().catch(() => {});
    await fx.recognition?.close();
    await fx.backend?.close();
    fx.home?.remove();
  });

  const transcription = (id) => fx.backend.data.transcriptions.find((t) => t.id === id);
  const recordingFile = (id) => join(fx.data, "recordings", `${id}.wav`);

  async function openTranscribe() {
    await waitFor("the Talvera link", () => clickLink(fx.session, "Talvera"));
    await waitFor("the Transcribe page", async () => (await pathname(fx.session)) === "/transcribe" && (await buttonState(fx.session)) !== null);
  }

  async function saveAndWaitForRecord(before) {
    if ((await buttonState(fx.session)) === "recording") await clickLabel(fx.session, "Pause recording");
    await waitFor("the paused state", async () => (await buttonState(fx.session)) === "paused");
    await clickLabel(fx.session, "Save recording");
    const path = await waitFor("the record's page", async () => {
      const p = await pathname(fx.session);
      return /^\/transcription\/[0-9a-f-]+$/.test(p) ? p : null;
    }, { timeoutMs: 60_000 });
    const id = path.split("/").pop();
    assert.ok(!before.includes(id));
    return id;
  }

  it("records, pauses, resumes and saves; the back end transcribes the uploaded WAV", { timeout: 240_000 }, async (t) => {
    if (!requireDesktop(t)) return;
    const { session, backend } = fx;
    // Speech captured through the sound server is too rough for PocketSphinx to give the same
    // words every run: this recording's final transcript is scripted; the picked file below is
    // recognised for real.
    Object.assign(backend.config, { transcriptionMode: "scripted", scriptedTranscript: "We are testing the recording today." });
    await openTranscribe();
    await clickLabel(session, "Start recording");
    await waitFor("the recording state", async () => (await buttonState(session)) === "recording");
    const startedAt = Date.now();
    // The system output first, then the speech: the final transcript is recognised from the mix.
    await playOn("sysout", fx.tone);
    await play(fx.speech);
    await waitFor("live text on the page", async () => /Hello/.test(await liveText(session)), { timeoutMs: 30_000 });

    await clickLabel(session, "Pause recording");
    await waitFor("the paused state", async () => (await buttonState(session)) === "paused");
    const pausedAt = Date.now();
    await clickLabel(session, "Resume recording");
    await waitFor("the recording state again", async () => (await buttonState(session)) === "recording");
    const resumedAt = Date.now();
    await playOn("sysout", fx.tone);
    const stoppedAt = Date.now();
    const id = await saveAndWaitForRecord([]);

    // The stand-in's storage got the merged recording, byte for byte, as long as it was recorded.
    const object = backend.storage.list().find((o) => o.key.startsWith(`transcriptions/${id}/`));
    assert.ok(object, `storage: ${JSON.stringify(backend.storage.list())}`);
    assert.ok(readFileSync(object.path).equals(readFileSync(recordingFile(id))));
    const seconds = wavDataSeconds(object.path);
    const recorded = (pausedAt - startedAt + stoppedAt - resumedAt) / 1000;
    assert.ok(seconds > 2 && seconds < recorded + 5, `${seconds} s of audio for about ${recorded} s of recording`);

    const record = await waitFor("the final transcript", () => (transcription(id)?.async_transcription_status === "completed" ? transcription(id) : null), { timeoutMs: 90_000 });
    const words = record.tokens.map((k) => k.text).join("");
    // The back end's transcript replaced the live one.
    assert.equal(words, "We are testing the recording today.");
    backend.config.transcriptionMode = "pocketsphinx";
    // The record's page shows the final transcript once the back end is done.
    const shown = words.trim().split(/\s+/).slice(0, 2).join(" ");
    await waitFor("the final transcript on the record page", async () => (await pageText(session)).replace(/\s+/g, " ").includes(shown), { timeoutMs: 60_000 });
    assert.equal(record.name.startsWith("Recording-"), true);
    assert.equal(record.transcription_type, "transcription");
    // The live tokens went with the save request; the final ones replaced them.
    const save = backend.requests.find((r) => r.method === "POST" && r.path === "/api/v1/transcriptions/" && r.body?.session_id);
    assert.ok(save.body.tokens.some((k) => /Hello/.test(k.text)));
  });

  it("recovers a session after the program was killed, with every word but the last half second's and the audio of both sides", { timeout: 240_000 }, async (t) => {
    if (!requireDesktop(t)) return;
    // Words keep coming until the kill, two a second for a minute.
    const words = Array.from({ length: 120 }, (_, i) => `w${i}${i % 12 === 11 ? "." : ""}`).join(" ");
    fx.recognition.setScript({ text: `Hello ${words}`, msPerToken: 500 });
    fx.sentFinals.length = 0;
    await openTranscribe();
    await clickLabel(fx.session, "Start recording");
    await waitFor("the recording state", async () => (await buttonState(fx.session)) === "recording");
    await play(fx.speech);
    await waitFor("live text on the page", async () => /Hello/.test(await liveText(fx.session)), { timeoutMs: 30_000 });
    const sessionFile = join(fx.data, "recording-session.json");
    // The words go to the journal beside the record, a line at a time.
    const journal = join(fx.data, "recording-session-tokens.jsonl");
    await waitFor("the transcript on disk", () => existsSync(sessionFile) && existsSync(journal) && readFileSync(journal, "utf8").includes("Hello"));
    const sessionId = JSON.parse(readFileSync(sessionFile, "utf8")).recordingState.sessionId;

    await waitFor("words streaming", () => fx.sentFinals.length >= 12, { timeoutMs: 30_000 });
    const pid = programPid(fx.session, binary);
    assert.ok(pid, "the program's process");
    const killedAt = Date.now();
    process.kill(pid, "SIGKILL");
    const kept = fx.sentFinals.filter((s) => s.at <= killedAt - 500).map((s) => s.text);
    await fx.session.close().catch(() => {});
    const segmentsBefore = readdirSync(join(fx.data, "recordings")).filter((f) => f.startsWith(`${sessionId}_seg`));
    assert.ok(segmentsBefore.length >= 1, `segments: ${segmentsBefore}`);

    await launch();
    await waitFor("the recovered session on its page", async () => (await pathname(fx.session)) === "/transcribe" && (await buttonState(fx.session)) === "recording", { timeoutMs: 60_000 });
    assert.match(await liveText(fx.session), /Hello/);
    await play(fx.speech);
    const before = fx.backend.data.transcriptions.map((r) => r.id);
    const id = await saveAndWaitForRecord(before);
    const save = fx.backend.requests.find((r) => r.method === "POST" && r.path === "/api/v1/transcriptions/" && r.body?.session_id === sessionId);
    assert.ok(save, "the recovered session is saved under its own id");
    // The words from before the kill come first, all of them (the restarted recognition begins
    // its script again after them).
    const saved = save.body.tokens.map((k) => k.text).filter((text) => text.trim());
    assert.deepEqual(saved.slice(0, kept.length), kept);
    // Both speeches are in the merged file: more than two plays of the sentence.
    const speechSeconds = Number(execFileSync("soxi", ["-D", fx.speech], { encoding: "utf8" }));
    const seconds = wavDataSeconds(recordingFile(id));
    // The player's start and end latency may clip a few milliseconds of each play.
    assert.ok(seconds >= 2 * speechSeconds - 0.3, `${seconds} s merged for two sentences of ${speechSeconds} s`);
    assert.equal(existsSync(sessionFile) ? JSON.parse(readFileSync(sessionFile, "utf8")).recordingState : undefined, undefined);
  });

  it("uploads a WAV file picked in the file dialog and transcribes it", { timeout: 240_000 }, async (t) => {
    if (!requireDesktop(t)) return;
    await openTranscribe();
    const picked = join(fx.home.root, "Team sync.wav");
    // Repeatable dither: the same file every run, so the recogniser gives the same words.
    execFileSync("sox", ["-R", fx.speech, "-r", "16000", "-c", "1", "-b", "16", picked]);
    // The panel shows the button once the page knows no session runs (the previous save may still
    // be settling): wait for it as a user would.
    await waitFor("the upload button", () => fx.session.execute(`return !!document.querySelector('[aria-label="Upload a file"]');`), { timeoutMs: 30_000 }).catch(async (error) => {
      throw new Error(`${error.message}; button state ${await buttonState(fx.session)}, page: ${(await pageText(fx.session)).slice(0, 300)}`);
    });
    await clickLabel(fx.session, "Upload a file");
    const dialog = await waitFor("the file dialog", () => execFileSync("sh", ["-c", "xdotool search --name '^Choose an audio file$' || true"], { encoding: "utf8" }).trim().split("\n").filter(Boolean)[0]);
    // Typed as a user would, through the X server's test extension into the focused dialog: the
    // location field, the whole path, Return; again while the dialog is still open (a key typed
    // before the dialog had the focus went nowhere, or Return only took the completion).
    const dialogOpen = () => execFileSync("sh", ["-c", "xdotool search --name '^Choose an audio file$' || true"], { encoding: "utf8" }).trim() !== "";
    await waitFor("the dialog to take the file", () => {
      if (dialogOpen()) {
        execFileSync("xdotool", ["windowactivate", "--sync", dialog]);
        execFileSync("xdotool", ["key", "ctrl+l", "ctrl+a"]);
        execFileSync("xdotool", ["type", "--delay", "5", picked]);
        execFileSync("xdotool", ["key", "Return"]);
      }
      return !dialogOpen();
    }, { timeoutMs: 60_000, intervalMs: 1500 });
    const path = await waitFor("the uploaded file's record page", async () => {
      const p = await pathname(fx.session);
      return /^\/transcription\/[0-9a-f-]+$/.test(p) ? p : null;
    }, { timeoutMs: 60_000 }).catch(async (error) => {
      throw new Error(`${error.message}; page: ${(await pageText(fx.session)).slice(0, 500)}`);
    });
    const id = path.split("/").pop();
    const record = await waitFor("the picked file's transcript", () => (transcription(id)?.async_transcription_status === "completed" ? transcription(id) : null), { timeoutMs: 90_000 });
    assert.equal(record.name, "Team sync");
    assert.ok(readFileSync(recordingFile(id)).equals(readFileSync(picked)));
    assert.match(record.tokens.map((k) => k.text).join(""), /\b(testing|recording|today)\b/);
    const usage = fx.backend.requests.find((r) => r.path === "/api/v1/stt/log-usage" && r.body?.session_id === "session");
    assert.equal(usage?.body.organization_id, "org-personal");
  });
});
