// One dictation as a user makes it: hold the shortcut (Shift and Super, the front end's default
// on Linux, pressed with XTest one key at a time), speak into the virtual microphone, release.
import { execFileSync, spawn } from "node:child_process";
import { waitFor } from "./wait.mjs";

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
// recognition stand-in has heard the speech; answers the stand-in's record of that session.
// `overlay` is the result of watchOverlay, the session still in the overlay window.
export async function dictate({ overlay, speech, recognition, sessionsBefore }) {
  // The raw listener starts on its own thread: press until it has seen the shortcut.
  await waitFor("the shortcut to start a dictation", async () => {
    pressShortcut();
    if (await waitFor("shortcut_pressed", () => overlay.seen("shortcut_pressed"), { timeoutMs: 1000 }).catch(() => false)) return true;
    releaseShortcut();
    return false;
  });
  try {
    await waitFor("recording_started", () => overlay.seen("recording_started"));
    await play(speech);
    const stream = await waitFor("the speech to reach the recognition stand-in", () =>
      recognition.sessions.slice(sessionsBefore).find((s) => s.start && s.audio.peak > 3000),
    );
    return stream;
  } finally {
    releaseShortcut();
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
