// Runs Quorel's real start path (bench_quorel_app) side by side with the floor (bench_bare_webview,
// a bare GTK3 + WebKitGTK window loading one page from a custom scheme), interleaved, and prints
// min / median / max of each and their ratio:
//   start-up until the settings page has rendered
//   idle CPU and wake-ups of the whole process tree (signed out, both windows up), and its PSS
//   CPU of the whole process tree per second of recorded audio, beside the floor receiving the
//   same audio chunks the same way (QUOREL_BENCH=events of the bare webview)
//   get_transcriptions of 10,000 records through the bridge, and the main-loop stall of every command
//
//   node bench/shell/perf.mjs QUOREL_APP BARE_WEBVIEW [RUNS]
// PERF_ONLY=idle,history (a comma list of startup, idle, record, history, stall) runs only those.
//   FIGURES=timeline node bench/shell/perf.mjs …  (the settings page's milestones from spawn, and the
//   floor page's, RUNS runs each)
// BUSIEST=N prints the N busiest threads of the idle runs (6 unless told); SETTLE_MS sets how long
// the idle runs wait after the first screen before they measure (90000 unless told: over its
// first minute the web process compiles the code each slide change runs to faster tiers and
// collects the start-up's garbage once, which is start-up, not idle); IDLE_SECONDS how long they
// measure (60 unless told).
// Run inside scripts/with-desktop. CPU and wake-ups are read from /proc/<pid>/task/*/schedstat
// (time on a CPU, and the number of times each thread was put on one).

import { spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";

const [quorelApp, bareWebview, runsArg] = process.argv.slice(2);
const RUNS = Number(runsArg ?? 15);
const IDLE_RUNS = Math.max(3, Math.round(RUNS / 3));
const IDLE_SECONDS = Number(process.env.IDLE_SECONDS ?? 60);
const SETTLE_MS = Number(process.env.SETTLE_MS ?? 90000);
const ONLY = process.env.PERF_ONLY ? new Set(process.env.PERF_ONLY.split(",")) : null;
const part = (name) => !ONLY || ONLY.has(name);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const read = (path) => {
  try {
    return readFileSync(path, "utf8");
  } catch {
    return "";
  }
};

function children() {
  const map = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    const stat = read(`/proc/${name}/stat`);
    const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    if (!map.has(ppid)) map.set(ppid, []);
    map.get(ppid).push(Number(name));
  }
  return map;
}

// The processes of a process group (field 5 of /proc/<pid>/stat).
function group(pgid) {
  const out = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    const stat = read(`/proc/${name}/stat`);
    if (Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[2]) === pgid) out.push(Number(name));
  }
  return out;
}

function tree(root) {
  const map = children();
  const out = [];
  const queue = [root];
  while (queue.length) {
    const pid = queue.shift();
    out.push(pid);
    queue.push(...(map.get(pid) ?? []));
  }
  return out;
}

// Time on a CPU (ns) and times scheduled of every thread of every process of the tree, with
// "process/thread" names to show where they go.
function usage(root) {
  const threads = new Map();
  for (const pid of tree(root)) {
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    const process = read(`/proc/${pid}/comm`).trim();
    for (const tid of tasks) {
      const fields = read(`/proc/${pid}/task/${tid}/schedstat`).trim().split(" ");
      if (fields.length < 3) continue;
      threads.set(tid, { name: `${process}/${read(`/proc/${pid}/task/${tid}/comm`).trim()}`, cpuNs: Number(fields[0]), wakeups: Number(fields[2]) });
    }
  }
  return { threads };
}

// CPU time (ns) and wake-ups between two readings, thread by thread (a thread begun since counts
// from zero).
function spent(before, after) {
  const threads = new Map();
  let cpuNs = 0;
  let wakeups = 0;
  for (const [tid, a] of after.threads) {
    const b = before.threads.get(tid) ?? { cpuNs: 0, wakeups: 0 };
    threads.set(tid, { name: a.name, cpuNs: a.cpuNs - b.cpuNs, wakeups: a.wakeups - b.wakeups });
    cpuNs += a.cpuNs - b.cpuNs;
    wakeups += a.wakeups - b.wakeups;
  }
  return { cpuNs, wakeups, threads };
}

// Reads the tree every 200 ms and adds up each thread's figures between readings. A thread that
// ends takes its counts with it, so one reading before and one after would not subtract (the
// totals can even come out negative); read often, a short-lived thread's work counts up to its
// last reading.
function follow(root) {
  let last = usage(root);
  const total = { cpuNs: 0, wakeups: 0, threads: new Map() };
  const add = () => {
    const now = usage(root);
    const step = spent(last, now);
    total.cpuNs += step.cpuNs;
    total.wakeups += step.wakeups;
    for (const [tid, t] of step.threads) {
      const sum = total.threads.get(tid) ?? { name: t.name, cpuNs: 0, wakeups: 0 };
      sum.cpuNs += t.cpuNs;
      sum.wakeups += t.wakeups;
      total.threads.set(tid, sum);
    }
    last = now;
  };
  const timer = setInterval(add, 200);
  return {
    stop() {
      clearInterval(timer);
      add();
      return total;
    },
  };
}

// The threads that woke most in a window (BUSIEST=N prints N of them, 6 unless told), those of
// one name together.
const BUSIEST = Number(process.env.BUSIEST ?? 6);
function busiest(total, seconds) {
  // Threads of one name (the web process's eight heap helpers, say) are added up.
  const byName = new Map();
  for (const t of total.threads.values()) {
    const sum = byName.get(t.name) ?? { name: t.name, n: 0, wakeups: 0, cpuNs: 0 };
    sum.n++;
    sum.wakeups += t.wakeups;
    sum.cpuNs += t.cpuNs;
    byName.set(t.name, sum);
  }
  const rows = [...byName.values()].map((t) => ({ name: t.n > 1 ? `${t.name}×${t.n}` : t.name, wakeups: t.wakeups / seconds, cpuMs: t.cpuNs / 1e6 / seconds }));
  rows.sort((x, y) => y.wakeups - x.wakeups);
  return rows.slice(0, BUSIEST).map((r) => `${r.name} ${r.wakeups.toFixed(1)}/s ${r.cpuMs.toFixed(2)} ms/s`).join("; ");
}

function pssMb(root) {
  let kb = 0;
  for (const pid of tree(root)) {
    const match = read(`/proc/${pid}/smaps_rollup`).match(/^Pss:\s+(\d+) kB/m);
    if (match) kb += Number(match[1]);
  }
  return kb / 1024;
}

function commandNames(root) {
  return tree(root).map((pid) => read(`/proc/${pid}/comm`).trim());
}

// Starts a program; `lines` yields its standard output line by line.
function start(program, mode, extraEnv = {}) {
  const started = performance.now();
  const child = spawn(program, [], { env: { ...process.env, QUOREL_BENCH: mode, ...extraEnv }, stdio: ["ignore", "pipe", "pipe"], detached: true });
  const waiting = [];
  const seen = [];
  let buffered = "";
  child.stdout.on("data", (data) => {
    buffered += data;
    let at;
    while ((at = buffered.indexOf("\n")) >= 0) {
      const line = buffered.slice(0, at);
      buffered = buffered.slice(at + 1);
      seen.push({ line, at: performance.now() });
      for (const w of [...waiting]) if (w.test(line)) w.resolve({ line, at: performance.now() });
    }
  });
  // The end of its standard error and how it ended, for a start that never gets ready.
  let stderrTail = "";
  let ended = null;
  child.stderr.on("data", (data) => (stderrTail = (stderrTail + data).slice(-1500)));
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve((ended = { code, signal }))));
  return {
    child,
    started,
    exited,
    seen,
    until(test, timeoutMs = 60000) {
      const found = seen.find((s) => test(s.line));
      if (found) return Promise.resolve(found);
      return new Promise((resolve, reject) => {
        const entry = { test, resolve };
        waiting.push(entry);
        const timer = setTimeout(() => {
          const state = ended ? `it ended (${ended.signal ?? `status ${ended.code}`})` : "it is still running";
          reject(new Error(`${program} (${mode}) printed no matching line within ${timeoutMs} ms; ${state}; load ${read("/proc/loadavg").split(" ")[0]}; last output: ${seen.slice(-3).map((s) => s.line).join(" | ")}; end of its errors: ${stderrTail}`));
        }, timeoutMs);
        entry.resolve = (value) => {
          clearTimeout(timer);
          waiting.splice(waiting.indexOf(entry), 1);
          resolve(value);
        };
      });
    },
    async stop() {
      // A program that ended by itself (startup mode) left its web, network and crash-reporter
      // processes to run down on their own, outside its tree: its process group still holds them
      // (it was started as the leader of a group), and they are ended with it, so that no
      // process of this run is still going when the next run starts.
      const pids = [...new Set([...tree(child.pid), ...group(child.pid)])];
      try {
        process.kill(-child.pid, "SIGKILL");
      } catch {}
      for (const pid of pids.reverse()) {
        try {
          process.kill(pid, "SIGKILL");
        } catch {}
      }
      await exited;
      const left = () => pids.some((pid) => read(`/proc/${pid}/stat`) !== "") || group(child.pid).length > 0;
      for (let i = 0; i < 400 && left(); i++) await sleep(25);
      if (left()) throw new Error(`${program} (${mode}): processes of the run still there 10 s after they were killed`);
    },
  };
}

const summary = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return { min: v[0], median: v[Math.floor(v.length / 2)], max: v[v.length - 1] };
};
const fmt = (s, digits = 1) => `min ${s.min.toFixed(digits)}, median ${s.median.toFixed(digits)}, max ${s.max.toFixed(digits)}`;
const line = (what, unit, q, f, target, digits = 1) => {
  const qs = summary(q);
  const fs = summary(f);
  console.log(`${what}\n  Quorel: ${fmt(qs, digits)} ${unit}\n  floor:  ${fmt(fs, digits)} ${unit}\n  ratio of medians ${(qs.median / fs.median).toFixed(2)}${target ? ` (target: ${target})` : ""}`);
};

async function startupOnce(program) {
  const run = start(program, "startup");
  const ready = await run.until((l) => l === "ready");
  await run.stop();
  return ready.at - run.started;
}

async function idleOnce(program, mode = "idle") {
  const run = start(program, mode);
  await run.until((l) => l === "ready");
  await sleep(SETTLE_MS);
  const following = follow(run.child.pid);
  await sleep(IDLE_SECONDS * 1000);
  const total = following.stop();
  const pss = pssMb(run.child.pid);
  const names = commandNames(run.child.pid);
  await run.stop();
  return {
    cpuPercent: (total.cpuNs / 1e9 / IDLE_SECONDS) * 100,
    wakeupsPerSecond: total.wakeups / IDLE_SECONDS,
    pss,
    names,
    busiest: busiest(total, IDLE_SECONDS),
  };
}

async function recordOnce(seconds) {
  const run = start(quorelApp, "record", { RECORD_SECONDS: String(seconds) });
  await run.until((l) => l === "mark start", 60000);
  const following = follow(run.child.pid);
  const t0 = performance.now();
  await run.until((l) => l === "mark end", seconds * 1000 + 30000);
  const total = following.stop();
  const t1 = performance.now();
  const chunks = await run.until((l) => l.startsWith("chunks received"), 30000);
  await run.stop();
  return { msPerSecond: total.cpuNs / 1e6 / ((t1 - t0) / 1000), chunks: chunks.line, busiest: busiest(total, (t1 - t0) / 1000) };
}

async function floorCpuMsPerSecond(seconds, mode = "idle") {
  const run = start(bareWebview, mode);
  await run.until((l) => l === "ready");
  await sleep(1000);
  const following = follow(run.child.pid);
  await sleep(seconds * 1000);
  const total = following.stop();
  await run.stop();
  return { msPerSecond: total.cpuNs / 1e6 / seconds, busiest: busiest(total, seconds) };
}

async function printed(mode) {
  const run = start(quorelApp, mode);
  await run.exited;
  // Only the figures: not "ready" nor the program's log lines.
  for (const s of run.seen) if (s.line !== "ready" && !/^\[\d{4}-/.test(s.line)) console.log(s.line);
}

// The page's milestones from spawn: its time origin is an epoch time, so is the spawn's.
async function timelineOnce(program) {
  const spawnedAt = Date.now();
  const run = start(program, "timeline");
  await run.exited;
  const rows = new Map();
  let origin = 0;
  for (const { line } of run.seen) {
    const m = line.match(/^(origin|timeline) (.+) ([\d.]+)$/);
    if (!m) continue;
    if (m[1] === "origin") origin = Number(m[3]) - spawnedAt;
    else rows.set(m[2], Number(m[3]));
  }
  return { origin, rows };
}

if (process.env.FIGURES === "timeline") {
  await timelineOnce(quorelApp);
  await timelineOnce(bareWebview);
  const runs = [];
  const floorRuns = [];
  for (let i = 0; i < RUNS; i++) {
    runs.push(await timelineOnce(quorelApp));
    floorRuns.push(await timelineOnce(bareWebview));
  }
  const print = (title, runs) => {
    console.log(`${title}, ms from spawn (median of ${RUNS} runs; min-max)`);
    const o = summary(runs.map((r) => r.origin));
    console.log(`  navigation start ${o.median.toFixed(0)} (${o.min.toFixed(0)}-${o.max.toFixed(0)})`);
    for (const name of runs[0].rows.keys()) {
      const s = summary(runs.map((r) => r.origin + (r.rows.get(name) ?? NaN)));
      console.log(`  ${name} ${s.median.toFixed(0)} (${s.min.toFixed(0)}-${s.max.toFixed(0)})`);
    }
  };
  print("the settings page's milestones", runs);
  print("the floor's page", floorRuns);
  process.exit(0);
}

// One unmeasured start of each fills the disk caches both depend on.
await startupOnce(quorelApp);
await startupOnce(bareWebview);

if (part("startup")) {
  const startQ = [];
  const startF = [];
  for (let i = 0; i < RUNS; i++) {
    startQ.push(await startupOnce(quorelApp));
    startF.push(await startupOnce(bareWebview));
  }
  line(`start-up to the settings page rendered, ${RUNS} runs`, "ms", startQ, startF, "<= 1.3", 0);
}

if (part("idle")) {
  const idleQ = [];
  const idleF = [];
  const slidesF = [];
  for (let i = 0; i < IDLE_RUNS; i++) {
    idleQ.push(await idleOnce(quorelApp));
    idleF.push(await idleOnce(bareWebview));
    slidesF.push(await idleOnce(bareWebview, "slides"));
  }
  line(`idle CPU over ${IDLE_SECONDS} s, signed out, both windows up, whole process tree, ${IDLE_RUNS} runs`, "% of a core",
    idleQ.map((r) => r.cpuPercent), idleF.map((r) => r.cpuPercent), "Quorel < 1 %", 2);
  line("idle wake-ups (threads put on a CPU)", "per s", idleQ.map((r) => r.wakeupsPerSecond), idleF.map((r) => r.wakeupsPerSecond), "Quorel < 20 per s");
  line("whole-tree PSS, idle", "MB", idleQ.map((r) => r.pss), idleF.map((r) => r.pss), "<= 1.6");
  console.log(`  Quorel's processes: ${idleQ[0].names.join(", ")}; the floor's: ${idleF[0].names.join(", ")}`);
  console.log(`  Quorel's busiest threads: ${idleQ[0].busiest}`);
  console.log(`  the floor's busiest threads: ${idleF[0].busiest}`);
  // The sign-in screen changes slide every 5 s: the bare page doing the same, as cheaply as a page can.
  const slides = (key, digits) => fmt(summary(slidesF.map((r) => r[key])), digits);
  console.log(`the floor with a slide change every 5 s (title, picture, dot swapped at once), ${IDLE_RUNS} runs\n  CPU ${slides("cpuPercent", 2)} % of a core; wake-ups ${slides("wakeupsPerSecond", 1)} per s`);
  console.log(`  its busiest threads: ${slidesF[0].busiest}`);
}

if (part("record")) {
  const RECORD = Number(process.env.RECORD_SECONDS ?? 10);
  const recQ = [];
  const recF = [];
  const recIdle = [];
  for (let i = 0; i < IDLE_RUNS; i++) {
    recQ.push(await recordOnce(RECORD));
    recF.push(await floorCpuMsPerSecond(RECORD, "events"));
    recIdle.push(await floorCpuMsPerSecond(RECORD, "idle"));
  }
  line(`CPU while recording ${RECORD} s from the microphone, all processes, ${IDLE_RUNS} runs (floor: the bare window receiving the same chunks)`,
    "ms per s of audio", recQ.map((r) => r.msPerSecond), recF.map((r) => r.msPerSecond), "Quorel < 10 ms/s");
  console.log(`  the bare window idle: ${fmt(summary(recIdle.map((r) => r.msPerSecond)), 2)} ms/s`);
  console.log(`  ${recQ[0].chunks}`);
  console.log(`  Quorel's busiest threads: ${recQ[0].busiest}`);
  console.log(`  the floor's busiest threads: ${recF[0].busiest}`);
}

if (part("history")) {
  await printed("history");
  const floor = start(bareWebview, "history");
  await floor.exited;
  for (const s of floor.seen) if (s.line !== "ready") console.log(s.line);
}
if (part("stall")) await printed("stall");
