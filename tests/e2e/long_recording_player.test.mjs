// A kept recording of over an hour played in the real program: the player opens it at once, a
// seek near its end plays from there (the position moves on and the tone reaches the sound
// server's output), and it plays to its end and stops.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { requireDesktop } from "./lib/env.mjs";
import { clickPlay, keptTranscription, openTranscription, playerState, shownSeconds } from "./lib/player.mjs";
import { startSignedInProgram } from "./lib/program.mjs";
import { click } from "./lib/ui.mjs";
import { waitFor } from "./lib/wait.mjs";
import { WAV_RATE, writeRepeatedWav } from "./lib/wav.mjs";

const SECONDS = 3720; // 1:02:00 of generated 16 kHz mono PCM (119 MB)


// Whether audible sound reaches the sound server's default output (read from its monitor).
function soundAtServer(timeoutMs) {
  const monitor = `${execFileSync("pactl", ["get-default-sink"], { encoding: "utf8" }).trim()}.monitor`;
  const child = spawn("parec", ["--raw", "--format=s16le", "--channels=1", "--rate=16000", "--latency-msec=20", "-d", monitor], { stdio: ["ignore", "pipe", "ignore"] });
  return new Promise((resolve) => {
    const timer = setTimeout(() => finish(false), timeoutMs);
    const finish = (heard) => {
      clearTimeout(timer);
      child.kill();
      resolve(heard);
    };
    child.stdout.on("data", (chunk) => {
      for (let i = 0; i + 1 < chunk.length; i += 2) if (Math.abs(chunk.readInt16LE(i)) > 1000) return finish(true);
    });
    child.on("exit", () => finish(false));
  });
}

describe("a recording of over an hour in the player", { concurrency: false }, () => {
  let fx;

  before(async (t) => {
    if (!requireDesktop(t)) return;
    fx = await startSignedInProgram({ binary: process.env.QUOREL_BINARY });
    mkdirSync(join(fx.data, "recordings"), { recursive: true });
    // A 440 Hz tone for the whole file.
    writeRepeatedWav(join(fx.data, "recordings", "long-rec.wav"), SECONDS, (i) => 8000 * Math.sin((2 * Math.PI * 440 * i) / WAV_RATE));
    fx.backend.data.transcriptions.push(
      keptTranscription({
        id: "long-rec",
        name: "Long meeting",
        seconds: SECONDS,
        tokens: [
          { text: "Opening", start_ms: 0, end_ms: 800, is_final: true, speaker: "1", language: "en" },
          { text: " words", start_ms: 800, end_ms: 1600, is_final: true, speaker: "1", language: "en" },
          { text: " closing", start_ms: (SECONDS - 15) * 1000, end_ms: (SECONDS - 14) * 1000, is_final: true, speaker: "1", language: "en" },
        ],
      }),
    );
  });

  after(async () => {
    await fx?.stop();
  });

  it("seeks near the end, plays from there to the end, and the sound reaches the sound server", { timeout: 150_000 }, async (t) => {
    if (!requireDesktop(t)) return;
    const { session } = fx;
    await openTranscription(session, "long-rec");
    await waitFor("the recording's duration", async () => (await playerState(session))?.duration === "1:02:00", { timeoutMs: 30_000 });

    // To the end with the keyboard on the position slider, then back twice by ten seconds.
    const thumb = await session.command("POST", "/element", { using: "css selector", value: '[data-testid="audio-player"] [role="slider"]' });
    await session.command("POST", `/element/${Object.values(thumb)[0]}/value`, { text: "\uE010" });
    await waitFor("the position at the end", async () => (await playerState(session)).position === "1:02:00");
    await click(session, '[data-testid="audio-player"] button[aria-label="Skip back 10s"]');
    await click(session, '[data-testid="audio-player"] button[aria-label="Skip back 10s"]');
    await waitFor("the position 20 s before the end", async () => (await playerState(session)).position === "1:01:40");

    // A real click: the sound may start only from the user's gesture.
    await clickPlay(session);
    // While the first sound is on its way the button shows a spinner; then Pause over moving time.
    // A player that never moves says what it showed last (spinner, button, position).
    let shown = null;
    const playing = await waitFor("the position to move on", async () => {
      shown = await playerState(session);
      return shownSeconds(shown.position) >= SECONDS - 18 ? shown : null;
    }).catch((error) => {
      throw new Error(`${error.message}; the player showed ${JSON.stringify(shown)}`);
    });
    assert.equal(playing.button, "Pause");
    assert.equal(playing.waiting, false);
    assert.ok(shownSeconds(playing.position) < SECONDS, `still before the end: ${playing.position}`);
    assert.ok(await soundAtServer(10_000), "the tone reaches the sound server");

    await waitFor("the end", async () => {
      const state = await playerState(session);
      return state.position === "1:02:00" && state.button === "Play";
    }, { timeoutMs: 40_000 });
  });
});
