// Idle CPU and wake-ups of the real program signed in (the voice-typing home, both windows as the
// program leaves them), beside the floor (the bare window idle), in the same run:
//
//   node bench/shell/idle_signed_in.mjs QUOREL BARE_WEBVIEW [RUNS]
//
// The program signs in through the back-end stand-in the way a user does (the browser hand-over
// and the deep link) under WebKitWebDriver; the driver itself is left out of the figures. Run it
// inside the headless desktop and a private network namespace (the stand-in takes the build's
// fixed loopback ports):
//   unshare -n sh -c 'ip link set lo up && scripts/with-desktop node bench/shell/idle_signed_in.mjs build/src/quorel build/bench/shell/bench_bare_webview 3'
// CPU and wake-ups come from /proc/<pid>/task/*/schedstat of every thread of the tree, read every
// 200 ms (a thread that ends keeps what it did up to its last reading).

import { spawn } from "node:child_process";
import { resolve } from "node:path";
import { startSignedInProgram } from "../../tests/e2e/lib/program.mjs";
import { follow, sleep, tree } from "../lib/proc.mjs";

const [quorel, bareWebview, runsArg] = process.argv.slice(2);
const RUNS = Number(runsArg ?? 3);
const SECONDS = Number(process.env.IDLE_SECONDS ?? 10);
const SETTLE_MS = Number(process.env.SETTLE_MS ?? 8000);

// Follows the tree that `pids` gives for `seconds`; answers % of a core, wake-ups per second and
// the threads that woke most.
async function measure(pids, seconds) {
  const watch = follow(pids);
  await sleep(seconds * 1000);
  const result = watch.stop();
  const byWakeups = [...result.threads].sort((a, b) => b.wakeupsPerSecond - a.wakeupsPerSecond);
  return {
    cpuPercent: result.cpuMsPerSecond / 10,
    wakeupsPerSecond: result.wakeupsPerSecond,
    busiest: byWakeups.slice(0, 6).map((t) => `${t.name} ${t.wakeupsPerSecond.toFixed(1)}/s ${t.cpuMsPerSecond.toFixed(2)} ms/s`).join("; "),
  };
}

async function programOnce() {
  const fixture = await startSignedInProgram({ binary: resolve(quorel) });
  try {
    await sleep(SETTLE_MS);
    const path = await fixture.session.execute("return window.location.pathname;");
    const result = await measure(() => tree(fixture.session.driver.pid, false), SECONDS);
    return { ...result, path };
  } finally {
    await fixture.stop();
  }
}

async function floorOnce() {
  const child = spawn(bareWebview, [], { env: { ...process.env, QUOREL_BENCH: "idle" }, stdio: ["ignore", "pipe", "ignore"], detached: true });
  await new Promise((done, fail) => {
    let text = "";
    child.stdout.on("data", (data) => {
      text += data;
      if (text.includes("ready\n")) done();
    });
    child.on("exit", () => fail(new Error("the bare window ended before it was ready")));
  });
  await sleep(SETTLE_MS);
  const result = await measure(() => tree(child.pid), SECONDS);
  process.kill(-child.pid, "SIGKILL");
  return result;
}

const summary = (values, digits) => {
  const v = [...values].sort((a, b) => a - b);
  return `min ${v[0].toFixed(digits)}, median ${v[Math.floor(v.length / 2)].toFixed(digits)}, max ${v[v.length - 1].toFixed(digits)}`;
};

const program = [];
const floor = [];
for (let i = 0; i < RUNS; i++) {
  program.push(await programOnce());
  floor.push(await floorOnce());
}
console.log(`idle over ${SECONDS} s, signed in (${program[0].path}), both windows up, whole process tree, ${RUNS} runs`);
console.log(`  Quorel: CPU ${summary(program.map((r) => r.cpuPercent), 2)} % of a core; wake-ups ${summary(program.map((r) => r.wakeupsPerSecond), 1)} per s (target < 1 %, < 20 per s)`);
console.log(`  floor:  CPU ${summary(floor.map((r) => r.cpuPercent), 2)} % of a core; wake-ups ${summary(floor.map((r) => r.wakeupsPerSecond), 1)} per s`);
for (const [i, r] of program.entries()) console.log(`  run ${i + 1}: ${r.cpuPercent.toFixed(2)} %, ${r.wakeupsPerSecond.toFixed(1)} per s; busiest threads: ${r.busiest}`);
process.exit(0);
