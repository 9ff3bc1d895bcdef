// A kept recording whose local copy is a compressed file (an OGG, as a picked file is kept) in the
// real program's player: it shows the decoded audio's length, plays from a real click on Play
// with the position moving on, and stops at its end.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { requireDesktop } from "./lib/env.mjs";
import { clickPlay, keptTranscription, openTranscription, playerState, shownSeconds } from "./lib/player.mjs";
import { startSignedInProgram } from "./lib/program.mjs";
import { waitFor } from "./lib/wait.mjs";

const SECONDS = 3.66;

describe("a compressed recording in the player", { concurrency: false }, () => {
  let fx;

  before(async (t) => {
    if (!requireDesktop(t)) return;
    fx = await startSignedInProgram({ binary: process.env.QUOREL_BINARY });
    mkdirSync(join(fx.data, "recordings"), { recursive: true });
    // 3.66 s of a 440 Hz tone in Vorbis, kept as a picked OGG file is ("<id>.ogg").
    execFileSync("sox", ["-n", "-r", "48000", "-c", "1", join(fx.data, "recordings", "ogg-rec.ogg"), "synth", String(SECONDS), "sine", "440", "vol", "0.5"]);
    fx.backend.data.transcriptions.push(
      keptTranscription({
        id: "ogg-rec",
        name: "Picked tone",
        seconds: SECONDS,
        tokens: [
          { text: "Tone", start_ms: 0, end_ms: 1500, is_final: true, speaker: "1", language: "en" },
          { text: " ends", start_ms: 1500, end_ms: 3600, is_final: true, speaker: "1", language: "en" },
        ],
      }),
    );
  });

  after(async () => {
    await fx?.stop();
  });

  it("shows the decoded length, plays from a click on Play and stops at its end", { timeout: 120_000 }, async (t) => {
    if (!requireDesktop(t)) return;
    const { session } = fx;
    await openTranscription(session, "ogg-rec");
    const shown = await waitFor("the recording's duration", async () => {
      const state = await playerState(session);
      return state?.duration && state.duration !== "0:00" ? state : null;
    }, { timeoutMs: 30_000 });
    // Whole seconds of 3.66 s: the player shows 0:03 (never the 0:05 of the element's metadata).
    assert.ok(["0:03", "0:04"].includes(shown.duration), `shown duration ${shown.duration}`);
    assert.equal(shown.position, "0:00");

    // A real click: the sound may start only from the user's gesture.
    await clickPlay(session);
    const playing = await waitFor("the position to move on", async () => {
      const state = await playerState(session);
      return shownSeconds(state.position) >= 1 ? state : null;
    }, { timeoutMs: 20_000 });
    assert.equal(playing.button, "Pause");

    await waitFor("the end", async () => {
      const state = await playerState(session);
      return state.position === shown.duration && state.button === "Play";
    }, { timeoutMs: 20_000 });
  });
});
