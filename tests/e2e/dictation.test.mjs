// Dictation through the real program: holding the shortcut in the headless desktop streams the
// virtual microphone to the front end's windows as "stream_dictation_audio", and finishing
// answers with "transcription_finished". The shortcut is Shift and Super held together (the
// front end's default on Linux), pressed with XTest one key at a time.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { join } from "node:path";
import { privateHome, requireDesktop } from "./lib/env.mjs";
import { startSession } from "./lib/webdriver.mjs";
import { waitFor } from "./lib/wait.mjs";

const EVENTS = ["shortcut_pressed", "recording_started", "stream_dictation_audio", "recording_stopped", "shortcut_released", "transcription_finished"];

function key(action, name) {
  execFileSync("xdotool", [action, name]);
}

function exited(child) {
  return new Promise((resolve) => child.once("exit", (code) => resolve(code)));
}

describe("dictation", { concurrency: false }, () => {
  let home;
  let session;

  before(async (t) => {
    if (!requireDesktop(t)) return;
    home = privateHome();
    session = await startSession({ binary: process.env.QUOREL_BINARY, env: home.env });
  });

  after(async () => {
    if (session) {
      key("keyup", "super");
      key("keyup", "shift");
    }
    await session?.close();
    home?.remove();
  });

  it("streams speech from the microphone to the overlay while the shortcut is held", async (t) => {
    if (!requireDesktop(t)) return;
    // The overlay keeps, per event, its name and for audio chunks their sample count and loudness.
    await session.window("overlay");
    await session.execute(
      `window.__dictation = [];
       for (const name of arguments[0]) {
         window.__QUOREL__.listen(name, (e) => {
           if (name !== "stream_dictation_audio") return window.__dictation.push({ name, payload: e.payload });
           const bytes = e.payload;
           let sum = 0;
           for (let i = 0; i + 1 < bytes.length; i += 2) {
             const s = ((bytes[i + 1] << 24) >> 16) | bytes[i];
             sum += (s / 32768) ** 2;
           }
           window.__dictation.push({ name, samples: bytes.length / 2, rms: Math.sqrt(sum / (bytes.length / 2)) });
         });
       }
       return true;`,
      EVENTS,
    );
    const events = () => session.execute("return window.__dictation;");
    const seen = async (name) => (await events()).some((e) => e.name === name);

    await session.window("settings");
    const update = await session.invoke("update_shortcut", { modifiers: ["ShiftLeft", "MetaLeft"], key: "" });
    if (update.err === "command update_shortcut not found") {
      t.skip("the dictation commands are not wired into the dispatcher yet");
      return;
    }
    assert.deepEqual(update, { ok: null });
    assert.deepEqual(await session.invoke("set_up_shortcut_listener"), { ok: null });
    // From here on the test reads the overlay's events and calls from there, as its dictation
    // controller does.
    await session.window("overlay");

    const speech = join(home.root, "speech.wav");
    execFileSync("espeak-ng", ["-w", speech, "This is a dictation test of the virtual microphone."]);

    // The raw listener starts on its own thread: press until it has seen the shortcut.
    await waitFor("the shortcut to start a dictation", async () => {
      key("keydown", "shift");
      key("keydown", "super");
      if (await waitFor("shortcut_pressed", () => seen("shortcut_pressed"), { timeoutMs: 1000 }).catch(() => false)) return true;
      key("keyup", "super");
      key("keyup", "shift");
      return false;
    });
    await waitFor("recording_started", () => seen("recording_started"));
    const player = spawn("paplay", ["--device=micsink", "--latency-msec=30", speech], { stdio: "ignore" });
    assert.equal(await exited(player), 0);
    await waitFor("the speech in the dictation audio", async () =>
      (await events()).some((e) => e.name === "stream_dictation_audio" && e.rms > 0.05),
    );
    key("keyup", "super");
    key("keyup", "shift");
    await waitFor("shortcut_released", () => seen("shortcut_released"));

    // The overlay's own dictation controller may finish the (unrecognised) dictation by itself:
    // "transcription_finished" is left out of the order.
    const received = (await events()).filter((e) => e.name !== "transcription_finished");
    const order = received.map((e) => e.name).filter((name, i, all) => i === 0 || all[i - 1] !== name);
    assert.deepEqual(order, ["shortcut_pressed", "recording_started", "stream_dictation_audio", "recording_stopped", "shortcut_released"]);
    const chunks = received.filter((e) => e.name === "stream_dictation_audio");
    for (const chunk of chunks.slice(0, -1)) assert.ok(chunk.samples >= 1600, `a chunk of ${chunk.samples} samples`);
    assert.equal(typeof received.find((e) => e.name === "recording_started").payload.active_app_name, "string");

    // Finishing an empty dictation inserts nothing and tells every window.
    await session.execute("window.__dictation = []; return true;");
    assert.deepEqual(
      await session.invoke("finish_transcription", {
        text: "",
        original_text: "",
        text_style: "plain",
        color: "",
        duration_ms: 1200,
        organization_id: "",
        restore_clipboard: true,
        text_insertion_method: "clipboard",
        languages: "en",
        target_app: "",
        restyled: false,
        translated: false,
      }),
      { ok: null },
    );
    await waitFor("transcription_finished", async () =>
      (await events()).some((e) => e.name === "transcription_finished" && e.payload === ""),
    );
  });
});
