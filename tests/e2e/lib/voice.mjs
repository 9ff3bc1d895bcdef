// One dictation as a user makes it: hold the shortcut (Shift and Super, the front end's default
// on Linux, pressed with XTest one key at a time), speak into the virtual microphone, release.
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { privateHome } from "./env.mjs";
import { clearStoredSession, installRecordingBrowser, startBackendOnBuildPorts, startRecognitionOnBuildPort, startSignedIn } from "./session.mjs";
import { TextTarget, buildTextTarget } from "./textTarget.mjs";
import { waitFor } from "./wait.mjs";

export const ORGANIZATION = "org-personal";
const USER = "u1";
const APP_ID = "com.quorel.quoreldesktop";

const OVERLAY_EVENTS = ["shortcut_pressed", "recording_started", "recording_stopped", "shortcut_released", "transcription_finished"];

export function pressShortcut() {
  execFileSync("xdotool", ["keydown", "shift"]);
  execFileSync("xdotool", ["keydown", "super"]);
}

export function releaseShortcut() {
  execFileSync("xdotool", ["keyup", "super"]);
  execFileSync("xdotool", ["keyup", "shift"]);
}

// Records, in the overlay (where the dictation controller runs), the program's dictation events
// from now on. The session is left in the overlay window.
export async function watchOverlay(session) {
  await session.window("overlay");
  await session.execute(
    `if (!window.__voiceEvents) {
       window.__voiceEvents = [];
       for (const name of arguments[0]) window.__QUOREL__.listen(name, (e) => window.__voiceEvents.push({ name, payload: e.payload, at: Date.now() }));
     }
     window.__voiceEvents.length = 0;
     return true;`,
    OVERLAY_EVENTS,
  );
  return {
    session,
    events: () => session.execute("return window.__voiceEvents;"),
    seen: async (name) => (await session.execute("return window.__voiceEvents.some((e) => e.name === arguments[0]);", name)) === true,
  };
}

export function play(speech) {
  const player = spawn("paplay", ["--device=micsink", "--latency-msec=30", speech], { stdio: "ignore" });
  return new Promise((resolve, reject) => player.once("exit", (code) => (code === 0 ? resolve() : reject(new Error(`paplay ended with ${code}`)))));
}

// Holds the shortcut while `speech` plays into the microphone and releases it once the
// recognition stand-in has heard the speech; answers the stand-in's record of that session and
// the wall-clock time of the release. `overlay` is the result of watchOverlay, the session still
// in the overlay window.
// Presses the shortcut until the program has seen it (the raw listener starts on its own thread);
// the caller releases it.
export async function holdShortcut(overlay) {
  await waitFor("the shortcut to start a dictation", async () => {
    pressShortcut();
    if (await waitFor("shortcut_pressed", () => overlay.seen("shortcut_pressed"), { timeoutMs: 1000 }).catch(() => false)) return true;
    releaseShortcut();
    return false;
  });
}

export async function dictate({ overlay, speech, recognition, sessionsBefore }) {
  await holdShortcut(overlay);
  let released = false;
  try {
    await waitFor("recording_started", () => overlay.seen("recording_started"));
    await play(speech);
    const record = await waitFor("the speech to reach the recognition stand-in", () =>
      recognition.sessions.slice(sessionsBefore).find((s) => s.start && s.audio.peak > 3000),
    );
    const releasedAt = Date.now();
    releaseShortcut();
    released = true;
    return { record, releasedAt };
  } finally {
    if (!released) releaseShortcut();
  }
}

// Writes one setting of the organization's settings file, as the settings page does.
export async function setSetting(session, organizationId, key, value) {
  const answer = await session.executeAsync(
    `const [path, key, value, done] = arguments;
     const call = window.__QUOREL__.invoke;
     (async () => {
       const rid = await call("plugin:store|load", { path, autoSave: false });
       await call("plugin:store|set", { rid, key, value });
       await call("plugin:store|save", { rid });
     })().then(() => done({ ok: true }), (err) => done({ err: String(err) }));`,
    `${organizationId}-settings.json`,
    key,
    value,
  );
  if (!answer.ok) throw new Error(`setting ${key}: ${answer.err}`);
}

// Everything a dictation needs, started in order: both stand-ins (recognition on the build's
// port, which the pages' content policy allows, handed out by the back end with each key), a private home whose user has been through the
// first-run introductions (unless `newUser`), the program signed in through the browser and the deep link, speech
// made with espeak-ng, and the text target focused. `stop` ends all of it, partial starts too.
// With `newUser`, the user has never used Quorel on this computer: no settings file, so the
// first-run onboarding and the voice-typing introduction are still ahead.
export async function startVoiceTyping({ binary, speechText = "Please type this sentence into the other window.", newUser = false }) {
  const fixture = { binary };
  fixture.stop = async () => {
    if (fixture.session) releaseShortcut();
    await fixture.target?.stop();
    if (fixture.session) await clearStoredSession(fixture.session).catch(() => {});
    await fixture.session?.close();
    await fixture.recognition?.close();
    await fixture.backend?.close();
    fixture.home?.remove();
  };
  try {
    fixture.recognition = await startRecognitionOnBuildPort({ mode: "scripted" });
    fixture.backend = await startBackendOnBuildPorts({ config: { recognitionUrl: fixture.recognition.url }, quiet: true });
    const home = (fixture.home = privateHome());
    const openedUrls = installRecordingBrowser(home);
    const data = join(home.env.XDG_DATA_HOME, APP_ID);
    mkdirSync(data, { recursive: true });
    if (!newUser) writeFileSync(join(data, `${USER}-settings.json`), JSON.stringify({ isOnboarding: false, isVoiceTypingOnboarding: false, voiceTypingOnboarded: true }));

    fixture.session = await startSignedIn({ binary, home, openedUrls });

    fixture.speech = join(home.root, "speech.wav");
    execFileSync("espeak-ng", ["-w", fixture.speech, speechText]);
    const targetBinary = buildTextTarget(join(dirname(binary), "..", "e2e"));
    fixture.target = await TextTarget.start(targetBinary, { env: home.env });
    return fixture;
  } catch (error) {
    await fixture.stop();
    throw error;
  }
}
