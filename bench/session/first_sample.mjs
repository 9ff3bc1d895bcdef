// Click on Record → first captured sample, in the real program through the real bridge, side by
// side with its floor: a plain `parecord` started the same way on the same virtual microphone in
// the same private desktop. RUNS of each, interleaved.
//
// The program's clock starts in the page, at the moment the Transcribe page's click handler calls
// `start_recording` (same command, same arguments: microphone and system audio); it stops when the
// session's segment file first holds a sample (the recording writes its samples through every
// 20 ms, so the file grows within that of the capture). The floor's clock starts when `parecord`
// is spawned and stops at its first byte of audio on its output. Beside them: when the command's
// answer reached the page.
//
// The virtual microphone is the monitor of a null sink. An idle null sink renders in blocks of up
// to 2 s, so whoever connects first would wait for a random part of a block: silence is played
// into it at a 20 ms latency throughout, so it runs the way a sound card does (IDLE_SINK=1 leaves
// it idle, as the desktop starts: both sides then wait for the sink's next block).
//   scripts/with-desktop bash -c 'QUOREL_BINARY=$PWD/build/src/quorel node bench/session/first_sample.mjs [RUNS]'
import { spawn } from "node:child_process";
import { existsSync, statSync } from "node:fs";
import { join } from "node:path";
import { privateHome } from "../../tests/e2e/lib/env.mjs";
import { startSession } from "../../tests/e2e/lib/webdriver.mjs";
import { load, median, spread } from "./lib.mjs";

const runs = Number(process.argv[2] ?? 10);
const binary = process.env.QUOREL_BINARY;
if (!process.env.QUOREL_DESKTOP || !binary) {
  console.error("run inside scripts/with-desktop with QUOREL_BINARY set");
  process.exit(2);
}
const APP_ID = "com.quorel.quoreldesktop";
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Resolves with Date.now() at the first moment `test()` holds, checked as often as the loop allows. */
function firstMoment(test, timeoutMs = 15_000) {
  const until = Date.now() + timeoutMs;
  return new Promise((resolve, reject) => {
    const poll = () => {
      if (test()) return resolve(Date.now());
      if (Date.now() > until) return reject(new Error("timed out"));
      setImmediate(poll);
    };
    poll();
  });
}

async function floorRun() {
  const t0 = Date.now();
  const recorder = spawn("parecord", ["--raw", "--device=virtmic", "--format=s16le", "--rate=16000", "--channels=1"], { stdio: ["ignore", "pipe", "ignore"] });
  const first = await new Promise((resolve, reject) => {
    recorder.stdout.once("data", () => resolve(Date.now()));
    recorder.once("exit", (code) => reject(new Error(`parecord ended with ${code}`)));
  });
  recorder.kill();
  await new Promise((resolve) => recorder.once("close", resolve));
  return first - t0;
}

async function programRun(session, recordings, run) {
  const id = `first-${run}`;
  const segment = join(recordings, `${id}_seg0.wav`);
  const written = firstMoment(() => existsSync(segment) && statSync(segment).size > 44);
  const answer = await session.executeAsync(
    `const [id, done] = arguments;
     const t0 = Date.now();
     window.__QUOREL__.invoke("start_recording", { sessionId: id, recordSystemAudio: true, disableMicInput: false })
       .then(() => done({ t0, answered: Date.now() }), (err) => done({ t0, err: String(err) }));`,
    id,
  );
  if (answer.err) throw new Error(`start_recording: ${answer.err}`);
  const first = await written;
  const stopped = await session.invoke("stop_recording", { discard: true });
  if (!("ok" in stopped)) throw new Error(`stop_recording: ${JSON.stringify(stopped.err)}`);
  return { first: first - answer.t0, answered: answer.answered - answer.t0 };
}

const keeper = process.env.IDLE_SINK === "1" ? spawn("true") : spawn("sh", ["-c", "exec pacat --playback --device=micsink --raw --format=s16le --rate=16000 --channels=1 --latency-msec=20 </dev/zero"], { stdio: "ignore" });
const home = privateHome();
const session = await startSession({ binary, env: home.env });
try {
  await session.window("settings");
  await pause(8000); // the page's start-up settles
  const recordings = join(home.env.XDG_DATA_HOME, APP_ID, "recordings");
  const program = [];
  const answered = [];
  const floor = [];
  for (let run = 0; run < runs; run++) {
    const order = run % 2 === 0 ? ["program", "floor"] : ["floor", "program"];
    for (const which of order) {
      await pause(1500);
      if (which === "floor") floor.push(await floorRun());
      else {
        const r = await programRun(session, recordings, run);
        program.push(r.first);
        answered.push(r.answered);
      }
    }
  }
  console.log(`click → first sample in the file: ${spread(program, 0)} ms; the command answered after ${spread(answered, 0)} ms`);
  console.log(`parecord spawn → first bytes:      ${spread(floor, 0)} ms`);
  console.log(`difference of medians: ${(median(program) - median(floor)).toFixed(0)} ms; load ${load()}`);
} finally {
  await session.close().catch(() => {});
  keeper.kill();
  home.remove();
}
