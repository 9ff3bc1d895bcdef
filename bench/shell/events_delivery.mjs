// What the way an event reaches a page costs, in the bare window alone (no program): the floor's
// "events" mode receiving 10 chunks a second of 3200 bytes, delivered either as a script of its
// own per chunk with the bytes inside its source (EVENTS_DELIVERY=script), or as one unchanging
// function body called with the event name and the bytes as its arguments (call). Runs alternate;
// each prints the tree's CPU and wake-ups per second, the busiest threads, and the web process's
// resident memory at the start and the end of the window (its growth is the garbage the
// deliveries leave between collections). The load is printed beside each figure.
//
//   scripts/with-desktop node bench/shell/events_delivery.mjs build/bench/shell/bench_bare_webview [SECONDS] [RUNS]
import { spawn } from "node:child_process";
import { resolve } from "node:path";
import { follow, loadAverage, median, read, sleep, spread, tree } from "../lib/proc.mjs";

const bare = resolve(process.argv[2]);
const SECONDS = Number(process.argv[3] ?? 20);
const RUNS = Number(process.argv[4] ?? 3);
const MODES = (process.env.MODES ?? "script,call").split(",");

// Resident memory of the tree's web process, in MB (its proportional share, smaps_rollup).
function webProcessMB(root) {
  for (const pid of tree(root)) {
    if (read(`/proc/${pid}/comm`).trim() !== "WebKitWebProces") continue;
    const pss = read(`/proc/${pid}/smaps_rollup`).match(/^Pss:\s+(\d+) kB/m);
    return pss ? Number(pss[1]) / 1024 : NaN;
  }
  return NaN;
}

async function once(delivery) {
  const child = spawn(bare, [], { env: { ...process.env, QUOREL_BENCH: "events", EVENTS_DELIVERY: delivery }, stdio: ["ignore", "pipe", "ignore"], detached: true });
  let received = 0;
  await new Promise((done, fail) => {
    let text = "";
    child.stdout.on("data", (data) => {
      text += data;
      if (text.includes("ready\n")) done();
      for (const m of text.matchAll(/received (\d+)/g)) received = Number(m[1]);
    });
    child.on("exit", () => fail(new Error(`the bare window (${delivery}) ended before it was ready`)));
  });
  await sleep(2000);
  const loadBefore = loadAverage();
  const memoryBefore = webProcessMB(child.pid);
  const receivedBefore = received;
  const following = follow(() => tree(child.pid));
  await sleep(SECONDS * 1000);
  const cpu = following.stop();
  const memoryAfter = webProcessMB(child.pid);
  await sleep(5500);
  process.kill(-child.pid, "SIGKILL");
  if (received <= receivedBefore) throw new Error(`the page received no chunks by ${delivery} (${received})`);
  return { cpu, memoryBefore, memoryAfter, load: (loadBefore + loadAverage()) / 2 };
}

const runs = Object.fromEntries(MODES.map((m) => [m, []]));
for (let i = 0; i < RUNS; i++) for (const mode of MODES) runs[mode].push(await once(mode));

console.log(`the bare window receiving 10 chunks a second for ${SECONDS} s, ${RUNS} runs each, interleaved`);
for (const mode of MODES) {
  const r = runs[mode];
  console.log(`  ${mode}: whole tree ${spread(r.map((x) => x.cpu.cpuMsPerSecond))} ms CPU per s, ${spread(r.map((x) => x.cpu.wakeupsPerSecond))} wake-ups per s; load ${spread(r.map((x) => x.load), 1)}`);
  console.log(`    web process PSS ${spread(r.map((x) => x.memoryBefore), 1)} MB at the start, ${spread(r.map((x) => x.memoryAfter), 1)} MB after ${SECONDS} s`);
  const names = new Set(r.flatMap((x) => x.cpu.threads.map((t) => t.name)));
  const rows = [...names]
    .map((name) => {
      const of = (x) => x.cpu.threads.filter((t) => t.name === name);
      return { name, cpu: median(r.map((x) => of(x).reduce((s, t) => s + t.cpuMsPerSecond, 0))), wakeups: median(r.map((x) => of(x).reduce((s, t) => s + t.wakeupsPerSecond, 0))) };
    })
    .filter((t) => t.cpu >= 1)
    .sort((a, b) => b.cpu - a.cpu);
  console.log(`    threads over 1 ms/s (median): ${rows.map((t) => `${t.name} ${t.cpu.toFixed(1)} (${t.wakeups.toFixed(0)}/s)`).join("; ")}`);
}
process.exit(0);
