// Voice typing held as a user holds it: the shortcut down for HOLD_SECONDS (10 unless told) while
// speech loops into the virtual microphone, in the real program signed in through the stand-ins
// (under WebKitWebDriver; the driver itself is left out). Measured over the hold, from 1 s after
// "recording_started": the CPU of the program's whole process tree (program, web process,
// network process, crash reporter) and, apart, of the sound server, per second; and whether the
// overlay's bars are visibly alive (distinct pictures of their canvas, read three times during
// the hold), and how many times the screen was repainted meanwhile (the X server's damage
// reports: frames drawn, a count the load does not change). Beside it, in the same run, the floor: the bare window receiving the same chunks
// the same way (QUOREL_BENCH=events), and the same drawing the overlay's own bars as the program
// draws them (events-overlay: 16 bars, 60 × 36, at most 10 frames a second, a frame only when a
// bar changes). Runs alternate; the load is printed beside each figure, the program's ratio to
// both floors, and the CPU and wake-ups of each process and each thread, the program's beside
// the floors' (medians of the runs).
//
//   /work/tools/netns-run BRANCH scripts/with-desktop node bench/voice/hold_cpu.mjs build/src/quorel build/bench/shell/bench_bare_webview build/bench/shell/bench_screen_quiet [RUNS]
import { execFile, spawn } from "node:child_process";
import { resolve } from "node:path";
import { follow, loadAverage, median, sleep, soundServer, spread, tree } from "../lib/proc.mjs";
import { holdShortcut, play, releaseShortcut, startVoiceTyping, watchOverlay } from "../../tests/e2e/lib/voice.mjs";
import { waitFor } from "../../tests/e2e/lib/wait.mjs";

const binary = resolve(process.argv[2]);
const bareWebview = resolve(process.argv[3]);
const screenQuiet = resolve(process.argv[4]);
const RUNS = Number(process.argv[5] ?? 3);

// Repaints of the whole screen over the next `ms`.
function repaints(ms) {
  return new Promise((done, fail) =>
    execFile(screenQuiet, ["--count", String(ms)], (error, stdout) => (error ? fail(error) : done(Number(stdout.match(/repaints (\d+)/)?.[1])))),
  );
}
const HOLD_SECONDS = Number(process.env.HOLD_SECONDS ?? 10);

const CANVAS = `const c = document.querySelector('[data-testid="spectrum-bars"] canvas'); return c ? c.toDataURL() : null;`;

async function holdOnce(fixture, overlay) {
  const pulse = soundServer();
  await overlay.session.execute("window.__voiceEvents.length = 0; return true;");
  await holdShortcut(overlay);
  let speaking = true;
  try {
    await waitFor("recording_started", () => overlay.seen("recording_started"));
    const speech = (async () => {
      while (speaking) await play(fixture.speech);
    })();
    await sleep(1000);
    const loadBefore = loadAverage();
    const program = follow(() => tree(fixture.session.driver.pid, false));
    const server = pulse ? follow(() => [pulse]) : null;
    const frames = repaints(HOLD_SECONDS * 1000);
    const pictures = new Set();
    for (let i = 0; i < 3; i++) {
      await sleep((HOLD_SECONDS * 1000) / 3);
      pictures.add(await overlay.session.execute(CANVAS));
    }
    const result = { tree: program.stop(), server: server?.stop(), pictures: pictures.size, frames: (await frames) / HOLD_SECONDS, load: (loadBefore + loadAverage()) / 2 };
    speaking = false;
    releaseShortcut();
    await speech;
    await waitFor("transcription_finished", () => overlay.seen("transcription_finished"), { timeoutMs: 30000 });
    return result;
  } finally {
    speaking = false;
    releaseShortcut();
  }
}

async function floorOnce(mode, extraEnv = {}) {
  const child = spawn(bareWebview, [], { env: { ...process.env, QUOREL_BENCH: mode, ...extraEnv }, stdio: ["ignore", "pipe", "ignore"], detached: true });
  await new Promise((done, fail) => {
    let text = "";
    child.stdout.on("data", (data) => {
      text += data;
      if (text.includes("ready\n")) done();
    });
    child.on("exit", () => fail(new Error("the bare window ended before it was ready")));
  });
  await sleep(2000);
  const loadBefore = loadAverage();
  const following = follow(() => tree(child.pid));
  const frames = await repaints(HOLD_SECONDS * 1000);
  const result = { tree: following.stop(), frames: frames / HOLD_SECONDS, load: (loadBefore + loadAverage()) / 2 };
  process.kill(-child.pid, "SIGKILL");
  return result;
}

// CPU and wake-ups per second summed under `key(thread name)` in each run, then the median of the
// runs for each key; keys under `least` ms/s left out, the busiest first.
function perName(runs, key, least = 0) {
  const sums = runs.map((r) => {
    const out = new Map();
    for (const t of r.tree.threads) {
      const k = key(t.name);
      const sum = out.get(k) ?? { cpu: 0, wakeups: 0 };
      sum.cpu += t.cpuMsPerSecond;
      sum.wakeups += t.wakeupsPerSecond;
      out.set(k, sum);
    }
    return out;
  });
  const keys = new Set(sums.flatMap((m) => [...m.keys()]));
  const rows = [...keys].map((k) => ({
    k,
    cpu: median(sums.map((m) => m.get(k)?.cpu ?? 0)),
    wakeups: median(sums.map((m) => m.get(k)?.wakeups ?? 0)),
  }));
  return rows
    .filter((r) => r.cpu >= least)
    .sort((a, b) => b.cpu - a.cpu)
    .map((r) => `${r.k} ${r.cpu.toFixed(1)} (${r.wakeups.toFixed(0)}/s)`)
    .join("; ");
}

const fixture = await startVoiceTyping({ binary });
try {
  const overlay = await watchOverlay(fixture.session);
  const program = [];
  const floor = [];
  const floorBars = [];
  for (let i = 0; i < RUNS; i++) {
    program.push(await holdOnce(fixture, overlay));
    floor.push(await floorOnce("events"));
    floorBars.push(await floorOnce("events-overlay"));
  }
  const cpu = (runs) => spread(runs.map((r) => r.tree.cpuMsPerSecond));
  const load = (runs) => spread(runs.map((r) => r.load), 1);
  console.log(`voice typing held ${HOLD_SECONDS} s, ${RUNS} runs each, interleaved`);
  console.log(`  Quorel, whole tree: ${cpu(program)} ms CPU per s, ${spread(program.map((r) => r.tree.wakeupsPerSecond))} wake-ups per s; load ${load(program)}`);
  console.log(`  the sound server meanwhile: ${spread(program.map((r) => r.server?.cpuMsPerSecond ?? NaN), 1)} ms/s, ${spread(program.map((r) => r.server?.wakeupsPerSecond ?? NaN))} wake-ups per s`);
  console.log(`  the overlay's bars: ${spread(program.map((r) => r.pictures))} distinct pictures of 3 read during each hold; screen repaints ${spread(program.map((r) => r.frames), 1)} per s`);
  console.log(`  floor, the bare window receiving the same chunks: ${cpu(floor)} ms/s, repaints ${spread(floor.map((r) => r.frames), 1)} per s; load ${load(floor)}; ratio of medians ${(median(program.map((r) => r.tree.cpuMsPerSecond)) / median(floor.map((r) => r.tree.cpuMsPerSecond))).toFixed(2)}`);
  console.log(`  floor, the same drawing the overlay's bars as the program does (16 bars, 60 x 36, 10 frames/s): ${cpu(floorBars)} ms/s, repaints ${spread(floorBars.map((r) => r.frames), 1)} per s; load ${load(floorBars)}; ratio of medians ${(median(program.map((r) => r.tree.cpuMsPerSecond)) / median(floorBars.map((r) => r.tree.cpuMsPerSecond))).toFixed(2)}`);
  console.log(`  per process, median of the runs (ms CPU per s, wake-ups per s):`);
  console.log(`    Quorel:    ${perName(program, (name) => name.split("/")[0])}`);
  console.log(`    the floor: ${perName(floor, (name) => name.split("/")[0])}`);
  console.log(`    the floor with bars: ${perName(floorBars, (name) => name.split("/")[0])}`);
  console.log(`  per thread over 1 ms/s, median of the runs (threads of one name summed):`);
  console.log(`    Quorel:    ${perName(program, (name) => name, 1)}`);
  console.log(`    the floor: ${perName(floor, (name) => name, 1)}`);
  console.log(`    the floor with bars: ${perName(floorBars, (name) => name, 1)}`);
} finally {
  await fixture.stop();
}
process.exit(0);
