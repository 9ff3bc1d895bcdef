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
import { threads, tree } from "../lib/proc.mjs";

const [quorel, bareWebview, runsArg] = process.argv.slice(2);
const RUNS = Number(runsArg ?? 3);
const SECONDS = Number(process.env.IDLE_SECONDS ?? 10);
const SETTLE_MS = Number(process.env.SETTLE_MS ?? 8000);

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
// Follows the tree that `pids` gives for `seconds`; answers % of a core, wake-ups per second and
// the threads that woke most.
async function measure(pids, seconds) {
  let last = threads(pids());
  const total = new Map();
  const step = () => {
    const now = threads(pids());
    for (const [tid, t] of now) {
      const before = last.get(tid) ?? { cpuNs: 0, wakeups: 0 };
      const sum = total.get(tid) ?? { name: t.name, cpuNs: 0, wakeups: 0 };
      sum.cpuNs += t.cpuNs - before.cpuNs;
      sum.wakeups += t.wakeups - before.wakeups;
      total.set(tid, sum);
    }
    last = now;
  };
  const timer = setInterval(step, 200);
  await sleep(seconds * 1000);
  clearInterval(timer);
  step();
  const rows = [...total.values()];
  const cpuNs = rows.reduce((s, r) => s + r.cpuNs, 0);
  const wakeups = rows.reduce((s, r) => s + r.wakeups, 0);
  rows.sort((a, b) => b.wakeups - a.wakeups);
  return {
    cpuPercent: (cpuNs / 1e9 / seconds) * 100,
    wakeupsPerSecond: wakeups / seconds,
    busiest: rows.slice(0, 6).map((r) => `${r.name} ${(r.wakeups / seconds).toFixed(1)}/s ${(r.cpuNs / 1e6 / seconds).toFixed(2)} ms/s`).join("; "),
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
