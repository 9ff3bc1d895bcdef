// The first usable screen as a user meets it: from the start of the real program (as `make run`
// starts it: no automation flag, no probe) until its screen is fully drawn, that is the last
// repaint the X server reports before the screen stays still for QUIET_MS (bench_screen_quiet),
// beside the floor drawn the same way in the same run (the bare window loading its one page,
// drawn without compositing as the program draws without a GPU). Runs alternate; every line
// prints the machine's load (1-minute average) of its runs.
//   sign-in   a fresh home: start → the sign-in screen fully drawn
//   home      signed in (through the back-end stand-in, once, the way a user signs in; the session
//             is kept for the later starts): start → the voice-typing home fully drawn
//
//   node bench/shell/screens.mjs QUOREL BARE_WEBVIEW SCREEN_QUIET [RUNS]
// SCREENS=sign-in (or home) runs one part; QUOREL_BEFORE=path adds an earlier build of the
// program as a third column, interleaved with the others; QUIET_MS (2500 unless told: longer than
// any pause of a start under load, shorter than the sign-in screen's 5 s between slides). Run it in
// the headless desktop and, for "home", a private network namespace (the stand-ins take the
// build's fixed loopback ports):
//   /work/tools/netns-run BRANCH scripts/with-desktop node bench/shell/screens.mjs build/src/quorel build/bench/shell/bench_bare_webview build/bench/shell/bench_screen_quiet 9

import { spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { resolve } from "node:path";
import { privateHome } from "../../tests/e2e/lib/env.mjs";
import { startSignedInProgram } from "../../tests/e2e/lib/program.mjs";

const [quorel, bareWebview, screenQuiet, runsArg] = process.argv.slice(2).map((a, i) => (i < 3 ? resolve(a) : a));
const RUNS = Number(runsArg ?? 9);
const QUIET_MS = Number(process.env.QUIET_MS ?? 2500);
const TIMEOUT_MS = 60000;
const BEFORE = process.env.QUOREL_BEFORE ? resolve(process.env.QUOREL_BEFORE) : null;
const ONLY = process.env.SCREENS ? new Set(process.env.SCREENS.split(",")) : null;

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const read = (path) => {
  try {
    return readFileSync(path, "utf8");
  } catch {
    return "";
  }
};
const load = () => Number(read("/proc/loadavg").split(" ")[0]);

function tree(root) {
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    const stat = read(`/proc/${name}/stat`);
    const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(name));
  }
  const out = [];
  const queue = [root];
  while (queue.length) {
    const pid = queue.shift();
    out.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return out;
}

// One start under the damage watcher; answers the last repaint before the quiet (ms from spawn)
// and how many repaints led there. The program and everything it started are ended after.
async function screenOnce(program, env) {
  const loadBefore = load();
  const watcher = spawn(screenQuiet, [String(QUIET_MS), String(TIMEOUT_MS), program], { env, stdio: ["ignore", "pipe", "pipe"] });
  let text = "";
  let errors = "";
  watcher.stdout.on("data", (d) => (text += d));
  watcher.stderr.on("data", (d) => (errors = (errors + d).slice(-1000)));
  const status = await new Promise((done) => watcher.on("exit", done));
  const pid = Number(text.match(/^pid (\d+)$/m)?.[1]);
  const end = text.match(/^(quiet|timeout) ([\d.]+) (\d+)$/m);
  if (pid) {
    const pids = tree(pid);
    for (const p of pids.reverse()) {
      try {
        process.kill(p, "SIGKILL");
      } catch {}
    }
    for (let i = 0; i < 200 && pids.some((p) => read(`/proc/${p}/stat`) !== ""); i++) await sleep(25);
  }
  if (status !== 0 || !end || end[1] !== "quiet") throw new Error(`${program}: the screen did not go quiet: ${text.slice(-300)} ${errors}`);
  return { ms: Number(end[2]), repaints: Number(end[3]), load: (loadBefore + load()) / 2 };
}

const summary = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return { min: v[0], median: v[Math.floor(v.length / 2)], max: v[v.length - 1] };
};
function report(title, columns) {
  console.log(`${title}, ${RUNS} runs each, interleaved, quiet ${QUIET_MS} ms`);
  const floor = summary(columns.at(-1).runs.map((r) => r.ms)).median;
  for (const { name, runs } of columns) {
    const ms = summary(runs.map((r) => r.ms));
    const repaints = summary(runs.map((r) => r.repaints));
    const l = summary(runs.map((r) => r.load));
    console.log(
      `  ${name.padEnd(8)} median ${ms.median.toFixed(0)} ms (${ms.min.toFixed(0)}-${ms.max.toFixed(0)}), ${(ms.median / floor).toFixed(2)}x the floor; repaints ${repaints.median} (${repaints.min}-${repaints.max}); load ${l.min.toFixed(1)}-${l.max.toFixed(1)}`,
    );
  }
}

// A fresh home per start of the program; the floor keeps its own data folders.
async function series(title, programEnv) {
  const columns = [{ name: "Quorel", program: quorel, runs: [] }];
  if (BEFORE) columns.push({ name: "before", program: BEFORE, runs: [] });
  columns.push({ name: "floor", program: bareWebview, runs: [] });
  // One unmeasured start of each fills the disk caches.
  for (const c of columns) await screenOnce(c.program, c.program === bareWebview ? { ...process.env, QUOREL_BENCH: "idle" } : programEnv().env).catch(() => {});
  for (let i = 0; i < RUNS; i++) {
    for (const c of columns) {
      if (c.program === bareWebview) c.runs.push(await screenOnce(c.program, { ...process.env, QUOREL_BENCH: "idle" }));
      else {
        const home = programEnv();
        try {
          c.runs.push(await screenOnce(c.program, home.env));
        } finally {
          home.done?.();
        }
      }
    }
  }
  report(title, columns);
}

if (!ONLY || ONLY.has("sign-in")) {
  await series("start -> sign-in screen fully drawn (fresh home)", () => {
    const home = privateHome();
    return { env: home.env, done: home.remove };
  });
}

if (!ONLY || ONLY.has("home")) {
  // Signed in once through the stand-in (under the driver); the later starts reuse the home and
  // the session the keyring keeps, with the stand-ins still up.
  const fixture = await startSignedInProgram({ binary: quorel });
  const home = fixture.home;
  await fixture.session.close();
  try {
    await series("start -> signed-in home fully drawn", () => ({ env: home.env }));
  } finally {
    await fixture.recognition?.close();
    await fixture.backend?.close();
    home.remove();
  }
}
process.exit(0);
