// A paused live session against the program idle, in the real program through the real bridge:
// CPU (ms per s) and wake-ups per s of the program's whole process tree and of the sound server,
// over MEASURE_SECONDS after a settle, each state RUNS times, interleaved. The session records the
// microphone and the system audio (as the Transcribe page starts it) and is paused through the
// same commands the page calls; the idle state is the same program, same window, no session.
//   scripts/with-desktop bash -c 'QUOREL_BINARY=$PWD/build/src/quorel node bench/session/paused.mjs [RUNS]'
import { privateHome } from "../../tests/e2e/lib/env.mjs";
import { startSession } from "../../tests/e2e/lib/webdriver.mjs";
import { load, measure, programPid, soundServerPid, spread, tree } from "./lib.mjs";

const runs = Number(process.argv[2] ?? 3);
const seconds = Number(process.env.MEASURE_SECONDS ?? 10);
const settleMs = Number(process.env.SETTLE_MS ?? 3000);
const binary = process.env.QUOREL_BINARY;
if (!process.env.QUOREL_DESKTOP || !binary) {
  console.error("run inside scripts/with-desktop with QUOREL_BINARY set");
  process.exit(2);
}

const home = privateHome();
const session = await startSession({ binary, env: home.env });
const expectOk = async (cmd, payload) => {
  const answer = await session.invoke(cmd, payload);
  if (!("ok" in answer)) throw new Error(`${cmd}: ${JSON.stringify(answer.err)}`);
};
try {
  await session.window("settings");
  await new Promise((resolve) => setTimeout(resolve, 8000)); // the page's start-up settles
  const pid = programPid(session, binary);
  const pulse = soundServerPid();
  const rows = { idle: [], paused: [] };
  for (let run = 0; run < runs; run++) {
    await new Promise((resolve) => setTimeout(resolve, settleMs));
    const [idleApp, idleServer] = await Promise.all([measure(() => tree(pid), seconds), measure(() => [pulse], seconds)]);
    rows.idle.push({ app: idleApp, pulse: idleServer, load: load() });
    await expectOk("start_recording", { sessionId: `paused-${run}`, recordSystemAudio: true, disableMicInput: false });
    await new Promise((resolve) => setTimeout(resolve, 1000));
    await expectOk("pause_recording");
    await new Promise((resolve) => setTimeout(resolve, settleMs));
    // The program and the sound server measured over the same window.
    const [app, server] = await Promise.all([measure(() => tree(pid), seconds), measure(() => [pulse], seconds)]);
    rows.paused.push({ app, pulse: server, load: load() });
    const t0 = performance.now();
    await expectOk("resume_recording", { recordSystemAudio: true, disableMicInput: false });
    rows.paused.at(-1).resumeMs = performance.now() - t0;
    await expectOk("stop_recording", { discard: true });
  }
  for (const [state, list] of Object.entries(rows)) {
    console.log(
      `${state.padEnd(7)} program tree ${spread(list.map((r) => r.app.cpuMsPerS))} ms/s, ${spread(list.map((r) => r.app.wakeupsPerS))} wake-ups/s;` +
        ` sound server ${spread(list.map((r) => r.pulse.cpuMsPerS))} ms/s, ${spread(list.map((r) => r.pulse.wakeupsPerS))} wake-ups/s` +
        (list[0].resumeMs !== undefined ? `; resume ${spread(list.map((r) => r.resumeMs))} ms (page to answer)` : "") +
        `; load ${list.map((r) => r.load).join(", ")}`,
    );
  }
} finally {
  await session.close().catch(() => {});
  home.remove();
}
