// Where a start's time goes, on the clock of bench/shell/screens.mjs: the program's real start path
// with its probe idle (bench_quorel_app, QUOREL_BENCH=windows: it touches no page until asked)
// under the damage watcher; once the screen has gone quiet the probe prints every window's
// milestones (navigation, each script, style sheet, font and picture by name, paints, the page's
// performance marks), and they are put beside the screen's repaints, all in ms from the spawn.
// The floor's repaints are printed beside them from the same sitting.
//   sign-in   a fresh home per start
//   home      signed in once through the back-end stand-in (see screens.mjs)
//
//   node bench/shell/screen_timeline.mjs QUOREL_APP BARE_WEBVIEW SCREEN_QUIET [RUNS]
// SCREENS=sign-in (or home); QUIET_MS as in screens.mjs; ALL=1 prints every entry of every run
// (else each entry's median over the runs, in order of its median); MUTATIONS=1 adds a mark for
// every change of a page's document (what a late repaint drew). Run it as screens.mjs runs:
//   /work/tools/netns-run BRANCH scripts/with-desktop node bench/shell/screen_timeline.mjs build/src/bench_quorel_app build/bench/shell/bench_bare_webview build/bench/shell/bench_screen_quiet 5

import { spawn } from "node:child_process";
import { resolve } from "node:path";
import { loadAverage as load, read, sleep, tree } from "../lib/proc.mjs";
import { privateHome } from "../../tests/e2e/lib/env.mjs";
import { startSignedInProgram } from "../../tests/e2e/lib/program.mjs";

const [app, bareWebview, screenQuiet, runsArg] = process.argv.slice(2).map((a, i) => (i < 3 ? resolve(a) : a));
const RUNS = Number(runsArg ?? 5);
const QUIET_MS = Number(process.env.QUIET_MS ?? 2500);
const TIMEOUT_MS = 60000;
const ONLY = process.env.SCREENS ? new Set(process.env.SCREENS.split(",")) : null;
const ALL = process.env.ALL === "1";

function lines(stream, onLine) {
  let rest = "";
  stream.on("data", (d) => {
    rest += d;
    const parts = rest.split("\n");
    rest = parts.pop();
    for (const line of parts) onLine(line);
  });
}

// One start: the watcher's repaints, then (after the quiet) the probe's entries. The program is
// the watcher's child and writes to the same pipe, which stays open after the watcher exits.
async function once(program, env, probe) {
  const rows = [];
  const loadBefore = load();
  const watcher = spawn(screenQuiet, [String(QUIET_MS), String(TIMEOUT_MS), program], {
    env: { ...env, QUOREL_BENCH: probe ? "windows" : "idle" },
    stdio: ["ignore", "pipe", "ignore"],
  });
  let pid = 0;
  let epoch = 0;
  let quiet = null;
  const origins = new Map();
  const entries = [];
  const loads = [];
  let damages = 0;
  lines(watcher.stdout, (line) => {
    let m;
    if ((m = line.match(/^pid (\d+)$/))) pid = Number(m[1]);
    else if ((m = line.match(/^epoch ([\d.]+)$/))) epoch = Number(m[1]);
    else if ((m = line.match(/^mapped ([\d.]+)$/))) rows.push({ name: "screen: first window mapped", at: Number(m[1]) });
    else if ((m = line.match(/^damage ([\d.]+) ?(.*)$/))) rows.push({ name: `screen: repaint ${++damages} ${m[2]}`, at: Number(m[1]) });
    else if ((m = line.match(/^(quiet|timeout) ([\d.]+) (\d+)$/))) quiet = { ok: m[1] === "quiet", at: Number(m[2]), repaints: Number(m[3]) };
    else if ((m = line.match(/^origin (\S+) ([\d.]+)$/))) origins.set(m[1], Number(m[2]));
    else if ((m = line.match(/^entry (\S+) (.+) ([\d.]+) ([\d.]+)$/))) entries.push({ label: m[1], name: m[2], start: Number(m[3]), end: Number(m[4]) });
    else if ((m = line.match(/^resource (\S+) (\S+) ([\d.]+) ([\d.]+)$/))) loads.push({ label: m[1], name: m[2], start: Number(m[3]), end: Number(m[4]) });
  });
  const ended = new Promise((done) => watcher.stdout.on("close", done));
  await new Promise((done) => watcher.on("exit", done));
  try {
    if (!quiet?.ok) throw new Error(`${program}: the screen did not go quiet`);
    rows.push({ name: "screen: last repaint (fully drawn)", at: quiet.at });
    if (probe) {
      process.kill(pid, "SIGUSR1");
      const limit = setTimeout(() => process.kill(pid, "SIGKILL"), 20000);
      await ended;
      clearTimeout(limit);
      for (const e of entries) {
        const origin = origins.get(e.label) - epoch;
        const span = e.end > e.start ? ` (to ${(origin + e.end).toFixed(0)})` : "";
        rows.push({ name: `${e.label} ${e.name}`, at: origin + e.start, end: origin + e.end, span });
      }
      for (const l of loads) rows.push({ name: `${l.label} load ${l.name}`, at: l.start - epoch, end: l.end - epoch, span: ` (to ${(l.end - epoch).toFixed(0)})` });
      for (const [label, origin] of origins) rows.push({ name: `${label} navigation start`, at: origin - epoch });
    }
  } finally {
    // The program and everything it started, before the next start.
    const pids = pid ? tree(pid) : [];
    for (const p of [...pids].reverse()) {
      try {
        process.kill(p, "SIGKILL");
      } catch {}
    }
    for (let i = 0; i < 200 && pids.some((p) => read(`/proc/${p}/stat`) !== ""); i++) await sleep(25);
  }
  // A name seen again in the same run (a mark set twice) is told apart by its count.
  rows.sort((a, b) => a.at - b.at);
  const seen = new Map();
  for (const row of rows) {
    const n = (seen.get(row.name) ?? 0) + 1;
    seen.set(row.name, n);
    if (n > 1) row.name += ` #${n}`;
  }
  return { rows, load: (loadBefore + load()) / 2 };
}

const median = (values) => {
  const v = values.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  return v.length ? v[Math.floor(v.length / 2)] : NaN;
};

async function series(title, programEnv) {
  const runs = [];
  const floors = [];
  await once(bareWebview, process.env, false).catch(() => {});
  for (let i = 0; i < RUNS; i++) {
    const home = programEnv();
    try {
      runs.push(await once(app, home.env, true));
    } finally {
      home.done?.();
    }
    floors.push(await once(bareWebview, process.env, false));
  }
  const loads = runs.map((r) => r.load).concat(floors.map((r) => r.load));
  console.log(`${title}: ${RUNS} runs, ms from the spawn, load ${Math.min(...loads).toFixed(1)}-${Math.max(...loads).toFixed(1)}`);
  if (ALL) {
    runs.forEach((run, i) => {
      console.log(`run ${i + 1}, load ${run.load.toFixed(1)}`);
      for (const row of run.rows) console.log(`  ${row.at.toFixed(0).padStart(6)}  ${row.name}${row.span ?? ""}`);
    });
  } else {
    const names = new Map();
    for (const run of runs) for (const row of run.rows) if (!/repaint \d/.test(row.name)) (names.get(row.name) ?? names.set(row.name, { at: [], end: [] }).get(row.name)).at.push(row.at), names.get(row.name).end.push(row.end);
    const table = [...names].map(([name, v]) => ({ name, at: median(v.at), end: median(v.end), n: v.at.length }));
    for (const row of table.sort((a, b) => a.at - b.at)) {
      const end = Number.isFinite(row.end) && row.end > row.at + 0.5 ? ` (to ${row.end.toFixed(0)})` : "";
      console.log(`  ${row.at.toFixed(0).padStart(6)}  ${row.name}${end}${row.n < RUNS ? ` [${row.n} runs]` : ""}`);
    }
    const repaints = runs.map((r) => r.rows.filter((x) => /repaint \d/.test(x.name)).map((x) => x.at.toFixed(0)).join(" "));
    repaints.forEach((list, i) => console.log(`  run ${i + 1} repaints: ${list}`));
  }
  for (const [i, f] of floors.entries()) {
    const last = f.rows.find((r) => r.name.startsWith("screen: last"));
    const mapped = f.rows.find((r) => r.name.startsWith("screen: first"));
    console.log(`  floor ${i + 1}: mapped ${mapped?.at.toFixed(0)}, fully drawn ${last?.at.toFixed(0)}, load ${f.load.toFixed(1)}`);
  }
}

if (!ONLY || ONLY.has("sign-in")) {
  await series("start -> sign-in screen", () => {
    const home = privateHome();
    return { env: home.env, done: home.remove };
  });
}

if (!ONLY || ONLY.has("home")) {
  const fixture = await startSignedInProgram({ binary: resolve(app, "../quorel") });
  const home = fixture.home;
  await fixture.session.close();
  try {
    await series("start -> signed-in home", () => ({ env: home.env }));
  } finally {
    await fixture.recognition?.close();
    await fixture.backend?.close();
    home.remove();
  }
}
process.exit(0);
