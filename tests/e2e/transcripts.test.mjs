// A kept transcript in the real program: its recording plays in the player from a Blob URL made
// of the "stream" scheme's bytes, seeks to the middle and moves on, the frequency bars draw the
// sound, and an export is saved through the real save dialog with the stand-in's bytes. A long
// transcript draws only the blocks on screen and follows the played word to its block.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { exportFile } from "../fakes/backend/export.mjs";
import { privateHome, requireDesktop } from "./lib/env.mjs";
import { clearStoredSession, installRecordingBrowser, pageText, startBackendOnBuildPorts, startSignedIn } from "./lib/session.mjs";
import { keptTranscription, openTranscription, playerState, shownSeconds } from "./lib/player.mjs";
import { waitFor } from "./lib/wait.mjs";
import { WAV_RATE, wavHeader } from "./lib/wav.mjs";
import { windowsNamed } from "./lib/x11.mjs";

const APP_ID = "com.quorel.quoreldesktop";
const ID = "rec-1";
const SECONDS = 30;

// 16 kHz mono 16-bit PCM: a 440 Hz tone under a slow swell, loud enough for the bars.
function toneWav(seconds) {
  const samples = WAV_RATE * seconds;
  const wav = Buffer.concat([wavHeader(samples * 2), Buffer.alloc(samples * 2)]);
  for (let i = 0; i < samples; i++) {
    const t = i / WAV_RATE;
    wav.writeInt16LE(Math.round(12000 * (0.6 + 0.4 * Math.sin(2 * Math.PI * 0.5 * t)) * Math.sin(2 * Math.PI * 440 * t)), 44 + i * 2);
  }
  return wav;
}

// 150 blocks of four words over the 30 seconds, speakers taking turns: far taller than the page.
const LONG_ID = "rec-long";
const LONG_RECORD = keptTranscription({
  id: LONG_ID,
  name: "All-hands, long",
  seconds: SECONDS,
  created_at: "2026-03-05T15:07:00Z",
  tokens: Array.from({ length: 600 }, (_, i) => ({
    text: ` w${i}`,
    start_ms: i * 50,
    end_ms: i * 50 + 40,
    is_final: true,
    speaker: String(1 + (Math.floor(i / 4) % 2)),
    language: "en",
  })),
});

const RECORD = keptTranscription({
  id: ID,
  name: "Design review: Q3?",
  seconds: SECONDS,
  tokens: [
    { text: "Let's", start_ms: 0, end_ms: 400, is_final: true, speaker: "1", language: "en" },
    { text: " start", start_ms: 400, end_ms: 900, is_final: true, speaker: "1", language: "en" },
    { text: " with", start_ms: 14000, end_ms: 14500, is_final: true, speaker: "2", language: "en" },
    { text: " the plan.", start_ms: 15000, end_ms: 16000, is_final: true, speaker: "2", language: "en" },
  ],
  speaker_names: { 1: "Ana", 2: null },
});

describe("a kept transcript: player and export", { concurrency: false }, () => {
  let backend;
  let home;
  let session;
  const binary = process.env.QUOREL_BINARY;

  // A real pointer click through the driver: the page sees a user gesture.
  const click = async (css) => {
    const element = await waitFor(`the element ${css}`, () => session.command("POST", "/element", { using: "css selector", value: css }).catch(() => null));
    await session.command("POST", `/element/${Object.values(element)[0]}/click`, {});
  };
  // The click is a pointer click at the element's centre: wait until the element has stopped
  // moving (a dialog's opening transition), or the click lands where it was a moment ago.
  const clickText = async (tag, text) => {
    const element = await waitFor(`${tag} "${text}"`, () => session.command("POST", "/element", { using: "xpath", value: `//${tag}[normalize-space(.)="${text}"]` }).catch(() => null));
    const id = Object.values(element)[0];
    let last = "";
    await waitFor(`${tag} "${text}" to stand still`, async () => {
      const rect = JSON.stringify(await session.command("GET", `/element/${id}/rect`));
      const still = rect === last;
      last = rect;
      return still;
    }, { intervalMs: 100 });
    await session.command("POST", `/element/${id}/click`, {});
  };
  // The player as a user sees it: whole seconds shown, and Play or Pause.
  const player = async () => {
    const state = await playerState(session);
    return state && state.duration !== null ? { time: shownSeconds(state.position), duration: shownSeconds(state.duration), paused: state.button !== "Pause" } : null;
  };

  before(async (t) => {
    if (!requireDesktop(t)) return;
    backend = await startBackendOnBuildPorts({ quiet: true });
    backend.data.transcriptions.push(structuredClone(RECORD), structuredClone(LONG_RECORD));
    home = privateHome();
    const openedUrls = installRecordingBrowser(home);
    const data = join(home.env.XDG_DATA_HOME, APP_ID);
    mkdirSync(join(data, "recordings"), { recursive: true });
    writeFileSync(join(data, "recordings", `${ID}.wav`), toneWav(SECONDS));
    writeFileSync(join(data, "recordings", `${LONG_ID}.wav`), toneWav(SECONDS));
    writeFileSync(join(data, "u1-settings.json"), JSON.stringify({ isOnboarding: false, isVoiceTypingOnboarding: false, voiceTypingOnboarded: true }));
    session = await startSignedIn({ binary, home, openedUrls });
    await openTranscription(session, ID);
    await waitFor("the record page", async () => (await pageText(session)).includes(RECORD.name));
  });

  after(async () => {
    if (session) await clearStoredSession(session).catch(() => {});
    await session?.close();
    await backend?.close();
    home?.remove();
  });

  it("plays the recording through the scheme, seeks to the middle and moves on, and the bars draw", async (t) => {
    if (!requireDesktop(t)) return;
    const loaded = await waitFor("the recording to load", async () => {
      const p = await player();
      return p && p.duration === SECONDS ? p : null;
    });
    assert.ok(loaded.paused);
    await waitFor("the duration on the bar", async () => (await pageText(session)).includes("0:30"));

    await click('[data-testid="audio-player"] button[aria-label="Play"]');
    await waitFor("playback", async () => !(await player()).paused && (await player()).time > 0);

    // The slider's centre is the middle of the recording.
    await click('[data-testid="audio-player"] .mantine-Slider-root');
    const middle = await waitFor("the seek to the middle", async () => {
      const p = await player();
      return p.time >= SECONDS / 2 - 1 && p.time < SECONDS / 2 + 2 ? p.time : null;
    });
    await waitFor("the position to move on", async () => (await player()).time > middle);

    const tallest = await waitFor("the bars to draw the sound", async () => {
      const height = await session.execute(`const c = document.querySelector('[data-testid="playback-bars"]');
        const ctx = c.getContext("2d");
        const { data, width, height } = ctx.getImageData(0, 0, c.width, c.height);
        let tallest = 0;
        for (let x = 0; x < width; x += 2) {
          let rows = 0;
          for (let y = 0; y < height; y++) if (data[(y * width + x) * 4 + 3] > 0) rows++;
          tallest = Math.max(tallest, rows);
        }
        return tallest / (window.devicePixelRatio || 1);`);
      return height > 8 ? height : null;
    });
    assert.ok(tallest > 8);
    await click('[data-testid="audio-player"] button[aria-label="Pause"]');
    await waitFor("the pause", async () => (await player()).paused);
  });

  it("saves an export through the save dialog with the stand-in's bytes", async (t) => {
    if (!requireDesktop(t)) return;
    const target = join(home.root, "exported.txt");
    await clickText("button", "Download");
    // A click lands where its element was when it was sent: wait until the dialog has finished
    // opening (the button stays put between two readings and nothing animates).
    let last = "";
    await waitFor("the dialog to finish opening", async () => {
      const now = await session.execute(`const b = [...document.querySelectorAll("button")].find((x) => x.innerText.trim() === "Timestamps");
        if (!b || document.getAnimations().length > 0) return "";
        const r = b.getBoundingClientRect();
        return [r.x, r.y, r.width, r.height].join(",");`);
      const settled = now !== "" && now === last;
      last = now;
      return settled;
    }, { intervalMs: 100 });
    await clickText("button", "Timestamps");
    // The format is picked once the dialog shows timestamps as chosen, as a user would.
    await waitFor("timestamps shown as chosen", () =>
      session.execute(`return [...document.querySelectorAll("button")].some((b) => b.innerText.trim() === "Timestamps" && b.getAttribute("aria-pressed") === "true");`),
    );
    await clickText("button", "Plain text (.txt)");
    const dialog = await waitFor("the save dialog", () => windowsNamed("Save")[0]);
    execFileSync("xdotool", ["windowactivate", "--sync", dialog]);
    // The name field starts with the proposed name, its stem selected: replace all of it.
    execFileSync("xdotool", ["key", "ctrl+a"]);
    execFileSync("xdotool", ["type", "--delay", "5", target]);
    execFileSync("xdotool", ["key", "Return"]);
    await waitFor("the exported file", () => existsSync(target) && readFileSync(target).length > 0, { timeoutMs: 30000 });

    const request = backend.requests.find((r) => r.path === `/api/v1/transcriptions/${ID}/export`);
    assert.deepEqual(request.body, { format: "txt", speaker_labels: true, timestamps: true, language_labels: false, filename: "Design review- Q3-" });
    const expected = exportFile(backend.data.transcriptions.find((r) => r.id === ID), request.body);
    assert.deepEqual(readFileSync(target), expected);
    assert.match(expected.toString(), /\[0:14\] Speaker 2:/);
  });

  it("draws only the blocks on screen of a long transcript and follows the played word to its block", async (t) => {
    if (!requireDesktop(t)) return;
    await openTranscription(session, LONG_ID);
    await waitFor("the long record page", async () => (await pageText(session)).includes(LONG_RECORD.name));
    await waitFor("the recording to load", async () => (await player())?.duration === SECONDS);
    const drawn = await session.execute(`return document.querySelectorAll('[data-testid="stored-transcript"] [data-index]').length;`);
    assert.ok(drawn > 0 && drawn < 60, `${drawn} of 150 blocks drawn`);

    await click('[data-testid="audio-player"] button[aria-label="Play"]');
    await waitFor("playback", async () => !(await player()).paused && (await player()).time > 0);
    await click('[data-testid="audio-player"] .mantine-Slider-root');
    // The word being played, in its block near the middle of the transcript, inside the visible
    // part of the page's scroll area.
    const followed = await waitFor(
      "the played word on screen",
      () =>
        session.execute(`const bar = document.querySelector('[data-testid="audio-player"]');
          const time = bar.querySelector('[data-testid="player-position"]').innerText.trim().split(":").reduce((s, p) => s * 60 + Number(p), 0);
          const playing = !!bar.querySelector('button[aria-label="Pause"]');
          const word = document.querySelector('[data-testid="stored-transcript"] [data-word="current"]');
          const area = document.querySelector(".mantine-ScrollArea-viewport").getBoundingClientRect();
          if (!playing || time < ${SECONDS / 2 - 1} || !word) return null;
          // Right after the seek the marked word can still be the one heard before it: wait for
          // the word of the shown time (one every 50 ms).
          if (Math.abs(Number(word.textContent.trim().slice(1)) * 0.05 - time) > 2) return null;
          const r = word.getBoundingClientRect();
          return r.top >= area.top && r.bottom <= area.bottom ? { word: word.textContent.trim(), time } : null;`),
      { timeoutMs: 20000 },
    );
    const index = Number(followed.word.slice(1));
    assert.ok(index > 250 && index < 450, `${followed.word} is played at ${followed.time} s`);
    await click('[data-testid="audio-player"] button[aria-label="Pause"]');
    await waitFor("the pause", async () => (await player()).paused);
  });
});
