// The recording player on a 3-hour recording (16 kHz mono PCM, 345 MB) in the real program,
// beside its floor in the same page:
//   open        navigation to the record's page → the player shows the recording's duration
//   first sound the real click on Play → the first audible sample at the sound server (read from
//               the monitor of its default output with parec, 5 ms fragments; the click's own
//               WebDriver round trip is inside the figure)
//   seek        a real click on the position slider at a random spot of the 3 hours (paused), then
//               Play → the first audible sample: the read at the new spot is inside the figure
//   memory      the web processes' resident memory before the page, with the page open, and its
//               growth while the recording plays for PLAY_S seconds (from 5 s after the click on)
// The floor: in the same page, no framework, a button whose click makes an audio context, reads
// the same range of the same file through the same "stream" scheme, turns the samples into an
// audio buffer and starts it, then keeps reading 4 s ahead (what the bare engine needs to play
// this file from this source); measured the same way.
//
//   bench/player/run.sh [RUNS]
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { startSignedInProgram } from "../../tests/e2e/lib/program.mjs";
import { playerState } from "../../tests/e2e/lib/player.mjs";
import { waitFor } from "../../tests/e2e/lib/wait.mjs";
import { WAV_RATE, writeRepeatedWav } from "../../tests/e2e/lib/wav.mjs";
import { residentKb, webProcesses } from "../lib/proc.mjs";
import { listenToOutput } from "../lib/sound_output.mjs";
import { sideBySide } from "../lib/floor.mjs";

const runs = Number(process.argv[2] ?? 3);
const PLAY_S = Number(process.env.PLAY_S ?? 60);
const SECONDS = 3 * 3600;
const ID = "three-hours";

if (!process.env.QUOREL_DESKTOP || !process.env.QUOREL_BINARY) {
  console.error("run inside scripts/with-desktop with QUOREL_BINARY set (bench/player/run.sh does)");
  process.exit(2);
}

// Tone syllables (four a second), so that the sound is audible everywhere in the file.
const syllables = (i) => {
  const n = Math.floor(i / (WAV_RATE / 4));
  const envelope = 0.3 + 0.7 * Math.abs(Math.sin((Math.PI * (i % (WAV_RATE / 4))) / (WAV_RATE / 4)));
  return 9000 * envelope * Math.sin((2 * Math.PI * (220 + 60 * n) * i) / WAV_RATE);
};


let fx;
const webRssMb = () => residentKb(webProcesses(fx.home.root)) / 1024;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const FLOOR = `
  const [id, done] = arguments;
  const button = document.createElement("button");
  button.id = "bench-floor-play";
  button.textContent = "floor";
  button.style.cssText = "position:fixed;top:0;left:0;z-index:100000";
  document.body.append(button);
  const url = "stream://localhost/" + encodeURIComponent(id);
  window.__benchFloor = { stop() {} };
  button.onclick = async () => {
    const from = Number(button.dataset.from || 0);
    const context = new AudioContext();
    let next = 44 + Math.floor(from * 16000) * 2;
    let at = 0, stopped = false, sources = [];
    window.__benchFloor.stop = () => { stopped = true; sources.forEach((s) => s.stop()); context.close(); };
    const read = async (seconds) => {
      const answer = await fetch(url, { headers: { Range: "bytes=" + next + "-" + (next + seconds * 32000 - 1) } });
      const bytes = new Int16Array(await answer.arrayBuffer());
      next += bytes.length * 2;
      const buffer = context.createBuffer(1, bytes.length, 16000);
      const samples = buffer.getChannelData(0);
      for (let i = 0; i < bytes.length; i++) samples[i] = bytes[i] / 32768;
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(context.destination);
      at = Math.max(at, context.currentTime);
      source.start(at);
      at += buffer.duration;
      sources.push(source);
    };
    await read(0.5);
    while (!stopped) {
      if (at - context.currentTime < 6) await read(4);
      else await new Promise((r) => setTimeout(r, 250));
    }
  };
  done(true);`;

const rows = { open: [], first: [], seek: [], floorFirst: [], floorSeek: [], rssOpen: [], grow: [], floorGrow: [] };
try {
  fx = await startSignedInProgram({ binary: process.env.QUOREL_BINARY });
  const { session } = fx;
  await session.command("POST", "/timeouts", { script: 60000 });
  mkdirSync(join(fx.data, "recordings"), { recursive: true });
  writeRepeatedWav(join(fx.data, "recordings", `${ID}.wav`), SECONDS, syllables);
  fx.backend.data.transcriptions.push({
    id: ID, name: "Three hours", organization_id: "org-personal", project_id: "p-personal", author_id: "u1", created_at: "2026-03-05T14:07:00Z",
    transcription_type: "transcription", async_transcription_status: "completed", recording_duration_ms: SECONDS * 1000,
    tokens: [{ text: "Hello", start_ms: 0, end_ms: 500, is_final: true, speaker: "1", language: "en" }], speaker_names: {}, parameters: {}, tag_ids: [], analysis_results: [],
  });
  const ear = listenToOutput();
  const element = async (selector) => Object.values(await session.command("POST", "/element", { using: "css selector", value: selector }))[0];
  const realClick = async (selector) => {
    const id = await element(selector);
    const t = Date.now();
    await session.command("POST", `/element/${id}/click`, {});
    return t;
  };
  // A real click at a fraction of the position slider's width.
  const seekClick = async (fraction) => {
    const track = await element('[data-testid="audio-player"] .mantine-Slider-root');
    const rect = await session.command("GET", `/element/${track}/rect`);
    await session.command("POST", "/actions", {
      actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [
        { type: "pointerMove", origin: "viewport", x: Math.round(rect.x + rect.width * fraction), y: Math.round(rect.y + rect.height / 2) },
        { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }] }],
    });
    await session.command("DELETE", "/actions");
  };

  for (let run = 0; run < runs; run++) {
    await session.execute(`history.pushState({}, "", "/"); dispatchEvent(new PopStateEvent("popstate")); return true;`);
    await sleep(1500);
    const before = webRssMb();
    const t0 = Date.now();
    await session.execute(`history.pushState({}, "", "/transcription/${ID}"); dispatchEvent(new PopStateEvent("popstate")); return true;`);
    await waitFor("the duration", async () => (await playerState(session))?.duration === "3:00:00", { timeoutMs: 60_000, intervalMs: 10 });
    rows.open.push(Date.now() - t0);
    await sleep(1000);
    rows.rssOpen.push(webRssMb() - before);

    await ear.silence();
    let clicked = await realClick('[data-testid="audio-player"] button[aria-label="Play"]');
    rows.first.push((await ear.firstSoundAfter(clicked)) - clicked);
    // From 5 s into the play: the sound system's own start is not growth of the playing.
    await sleep(5000);
    const playing = webRssMb();
    await sleep(PLAY_S * 1000);
    rows.grow.push(webRssMb() - playing);
    await realClick('[data-testid="audio-player"] button[aria-label="Pause"]');

    for (let s = 0; s < 3; s++) {
      await ear.silence();
      await seekClick(0.05 + Math.random() * 0.9);
      await sleep(300);
      clicked = await realClick('[data-testid="audio-player"] button[aria-label="Play"]');
      rows.seek.push((await ear.firstSoundAfter(clicked)) - clicked);
      await sleep(1000);
      await realClick('[data-testid="audio-player"] button[aria-label="Pause"]');
    }

    // The floor, in the same page.
    await session.executeAsync(FLOOR, ID);
    await ear.silence();
    clicked = await realClick("#bench-floor-play");
    rows.floorFirst.push((await ear.firstSoundAfter(clicked)) - clicked);
    await sleep(5000);
    const floorPlaying = webRssMb();
    await sleep(PLAY_S * 1000);
    rows.floorGrow.push(webRssMb() - floorPlaying);
    await session.execute(`window.__benchFloor.stop(); return true;`);
    for (let s = 0; s < 3; s++) {
      await ear.silence();
      await session.execute(`document.getElementById("bench-floor-play").dataset.from = String(arguments[0]); return true;`, Math.floor(SECONDS * (0.05 + Math.random() * 0.9)));
      clicked = await realClick("#bench-floor-play");
      rows.floorSeek.push((await ear.firstSoundAfter(clicked)) - clicked);
      await sleep(1000);
      await session.execute(`window.__benchFloor.stop(); return true;`);
    }
    await session.execute(`document.getElementById("bench-floor-play").remove(); return true;`);
  }
  ear.stop();
  console.log(`load average ${readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ")}; ${runs} runs; ${PLAY_S} s of play per run`);
  console.log(sideBySide("click → first sound (3-hour file)", rows.first, rows.floorFirst));
  console.log(sideBySide("seek anywhere, Play → sound", rows.seek, rows.floorSeek));
  console.log(sideBySide(`web RSS growth over ${PLAY_S} s of play`, rows.grow, rows.floorGrow, "MB"));
  console.log(`page → duration shown: ${rows.open.map((v) => v.toFixed(0)).join(", ")} ms; web RSS growth opening the page: ${rows.rssOpen.map((v) => v.toFixed(1)).join(", ")} MB`);
} finally {
  await fx?.stop();
}
