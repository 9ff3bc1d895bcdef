// A long meeting transcribed live by the real program, minute by minute, beside the floor.
//
//   bench/live/long_meeting.sh [--minutes 60] [--inspect-at 5,30,60] [--kill-at M] [--no-floor] [--out DIR]
//
// The program (build/src/quorel, as `make run` starts it: no automation flag) in a private home,
// signed in through the back-end stand-in the way a user signs in (under WebKitWebDriver, which
// is then closed; the keyring keeps the session), started again with WebKit's inspector server on
// a free loopback port (bench/lib/page_probe.mjs drives and inspects its page through it), on the
// Transcribe page, a live transcription started with the record button. The virtual microphone
// gets a tone the whole time (sox into pacat on the desktop's microphone sink); the recognition
// stand-in, scripted, answers it with a meeting's words, one every 250 ms, sentences of 12 to 20
// words, the speaker changing with every sentence. The floor: the bare WebKitGTK window in mode
// "events" (the page's audio chunks, 10 a second, delivered the way the program's shell delivers
// them), started with the recording and read the same way.
//
// Every minute, one line: CPU seconds used in that minute by the page's web process, the program's
// own process, the sound server, the program's whole tree and the floor's tree; the web process's
// PSS now and its highest 5-second reading of the minute, the program's PSS, the floor's web
// process's highest; the load average; the size of "recording-session.json" and of the largest
// other file in the program's data folder. At the end, minutes 5, 30, 60 (those reached, and the
// last) side by side with the ratios the targets are set on.
//
// --inspect-at: once the minute's line is out, the page is inspected: a 20 s sampling profile of
// its scripts and its garbage collections over the same 20 s, then a heap snapshot (a full
// collection first). That work lands in the next minute, which is marked "inspected" (and is never
// one of the summary's minutes unless asked for): the minutes named keep their figures clean.
//
// --kill-at M: at the end of minute M the program's whole process group is killed (SIGKILL); every
// final word the recognition stand-in sent up to 500 ms before is noted; the program is started
// again on the same home, and once the recovered session is on its page it is paused and saved as a
// user would (Save). PASS when the save request the back end received carries all those words, in
// order, at its start. The run ends there.
//
// Needs the headless desktop and a private network namespace (the stand-ins take the build's fixed
// ports): /work/tools/netns-run BRANCH bench/live/long_meeting.sh --minutes 12 --inspect-at 2,11
import { spawn } from "node:child_process";
import { appendFileSync, existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { APP_ID } from "../../tests/e2e/lib/program.mjs";
import { privateHome } from "../../tests/e2e/lib/env.mjs";
import { startGroup, stopGroup } from "../../tests/e2e/lib/processes.mjs";
import { clearStoredSession, installRecordingBrowser, startBackendOnBuildPorts, startRecognitionOnBuildPort, startSignedIn } from "../../tests/e2e/lib/session.mjs";
import { buttonState, clickLabel, clickLink, liveText, pathname } from "../../tests/e2e/lib/ui.mjs";
import { waitFor } from "../../tests/e2e/lib/wait.mjs";
import { PageProbe, freePort, cpuProfile, formatCollections, formatHeap, formatMainThread, formatProfile, garbageCollections, heapSnapshotSummary, mainThreadTime } from "../lib/page_probe.mjs";
import { loadAverage, read, soundServer } from "../lib/proc.mjs";
import { AFTER_RESTART, meetingScript } from "./meeting_script.mjs";
import { MeetingSampler } from "./meeting_sampler.mjs";

const ROOT = resolve(fileURLToPath(import.meta.url), "../../..");
const STEP_MS = 5000;
const MINUTE_MS = 60_000;
const PROFILE_MS = 20_000;
const TIMELINE_MS = 10_000;
const SAVE_PATH = "/api/v1/transcriptions/";
// Words already said stop coming only when the meeting has stopped: fail loudly then.
const SILENCE_LIMIT_MS = 90_000;
const INTRODUCED = { isOnboarding: false, isVoiceTypingOnboarding: false, voiceTypingOnboarded: true, isTalveraOnboarding: false, talveraOnboarded: true, isTranslatorOnboarding: false, translatorOnboarded: true };

function options(argv) {
  const o = { minutes: 60, inspectAt: [], killAt: null, floor: true, out: null };
  for (let i = 0; i < argv.length; i++) {
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${argv[i]} needs a value`);
      return argv[++i];
    };
    const arg = argv[i];
    if (arg === "--minutes") o.minutes = Number(value());
    else if (arg === "--inspect-at") o.inspectAt = value().split(",").filter(Boolean).map(Number);
    else if (arg === "--kill-at") o.killAt = Number(value());
    else if (arg === "--floor") o.floor = true;
    else if (arg === "--no-floor") o.floor = false;
    else if (arg === "--out") o.out = value();
    else throw new Error(`unknown argument ${arg}`);
  }
  const whole = (n) => Number.isInteger(n) && n >= 1;
  if (!whole(o.minutes)) throw new Error("--minutes must be a whole number of at least 1");
  if (!o.inspectAt.every(whole)) throw new Error("--inspect-at takes minutes (whole numbers from 1), separated by commas");
  if (o.killAt !== null) {
    if (!whole(o.killAt)) throw new Error("--kill-at must be a whole number of at least 1");
    if (o.killAt < o.minutes) console.log(`--kill-at ${o.killAt}: the meeting runs ${o.killAt} minutes and ends with the kill check`);
    o.minutes = o.killAt;
  }
  return o;
}

let opts;
try {
  opts = options(process.argv.slice(2));
} catch (error) {
  console.error(`long_meeting: ${error.message}`);
  process.exit(2);
}
const binary = process.env.QUOREL_BINARY;
const bareWebview = process.env.BARE_WEBVIEW;
if (!process.env.QUOREL_DESKTOP || !binary || (opts.floor && !bareWebview)) {
  console.error("run inside scripts/with-desktop with QUOREL_BINARY (and BARE_WEBVIEW for the floor) set: bench/live/long_meeting.sh does");
  process.exit(2);
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const mb = (bytes) => (bytes / 1024 / 1024).toFixed(0);
const size = (bytes) => (bytes >= 1024 * 1024 ? `${(bytes / 1024 / 1024).toFixed(1)} MB` : `${(bytes / 1024).toFixed(0)} KB`);
const stamp = () => new Date().toISOString().slice(11, 19);
const log = (line) => console.log(line);
const record = (entry) => opts.out && appendFileSync(join(opts.out, "long_meeting.jsonl"), `${JSON.stringify(entry)}\n`);


/** Top-level files of the program's data folder: name → bytes. */
function dataFiles(folder) {
  const out = {};
  for (const name of existsSync(folder) ? readdirSync(folder) : []) {
    try {
      const s = statSync(join(folder, name));
      if (s.isFile()) out[name] = s.size;
    } catch {
      // replaced meanwhile
    }
  }
  return out;
}

// A few characters of the front end's bundle at a profile's url:line:column, to put a name on
// minified functions (the program embeds the files its build wrote beside it: BUILD/frontend-dist).
const bundles = new Map();
const BUNDLE_DIRS = [resolve(dirname(binary), "../frontend-dist"), join(ROOT, "frontend/dist")];
function sourceExcerpt(url, line, column) {
  let path;
  try {
    const { pathname } = new URL(url);
    path = BUNDLE_DIRS.map((dir) => join(dir, pathname)).find((p) => existsSync(p)) ?? null;
  } catch {
    return null;
  }
  if (!path) return null;
  if (!bundles.has(path)) bundles.set(path, existsSync(path) ? readFileSync(path, "utf8").split("\n") : null);
  const text = bundles.get(path)?.[line - 1];
  // From a little before the column (where the function's name and keyword stand) on.
  return text ? text.slice(Math.max(0, column - 21), column + 49).replace(/\s+/g, " ") : null;
}

// ---- the pieces of the run ------------------------------------------------------------------

const state = { program: null, floor: null, feed: null, inspecting: false, programErrors: "" };
const sent = []; // final words the recognition stand-in sent: {at, session, text}
const script = meetingScript(opts.minutes);
const recognition = await startRecognitionOnBuildPort({
  mode: "scripted",
  script,
  onSend: (session, message) => {
    const at = Date.now();
    for (const token of message.tokens ?? []) if (token.is_final && token.text.trim() && !/^<\w+>$/.test(token.text)) sent.push({ at, session, text: token.text.trim() });
  },
});
const backend = await startBackendOnBuildPorts({ config: { recognitionUrl: recognition.url, transcriptionMode: "scripted", scriptedTranscript: "The meeting's final transcript." }, quiet: true });
const home = privateHome();
const data = join(home.env.XDG_DATA_HOME, APP_ID);
const inspectorPort = await freePort();
const programEnv = { ...home.env, WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${inspectorPort}` };
if (opts.out) mkdirSync(opts.out, { recursive: true });

function startProgram() {
  const child = startGroup(binary, [], { env: programEnv, cwd: home.root, stdio: ["ignore", "ignore", "pipe"] });
  state.programErrors = "";
  child.stderr.on("data", (d) => (state.programErrors = (state.programErrors + d).slice(-4000)));
  state.program = child;
  return child;
}

const groupAlive = (pid) => {
  try {
    process.kill(-pid, 0);
    return true;
  } catch {
    return false;
  }
};

function programEnded(what) {
  return new Error(`${what}: the program ended (${state.program.exitCode ?? state.program.signalCode}); its last errors: ${state.programErrors.slice(-1500)}`);
}

/** The tone into the virtual microphone, for as long as the run lasts. */
function startFeed() {
  const seconds = String(opts.minutes * 60 + 3600);
  const sox = spawn("sox", ["-n", "-t", "raw", "-r", "16000", "-e", "signed", "-b", "16", "-c", "1", "-", "synth", seconds, "sine", "300", "vol", "0.3"], { stdio: ["ignore", "pipe", "ignore"] });
  const pacat = spawn("pacat", ["--playback", "--device=micsink", "--rate=16000", "--channels=1", "--format=s16le", "--raw", "--latency-msec=50"], { stdio: [sox.stdout, "ignore", "pipe"] });
  let errors = "";
  pacat.stderr.on("data", (d) => (errors += d));
  pacat.once("exit", (code, signal) => {
    if (state.feed && !state.feed.stopping) state.feed.failed = `the microphone feed ended (${code ?? signal}): ${errors}`;
  });
  return {
    sox,
    pacat,
    stopping: false,
    failed: null,
    stop() {
      this.stopping = true;
      sox.kill("SIGKILL");
      pacat.kill("SIGKILL");
    },
  };
}

/** The bare window in mode "events", as a process group of its own. */
async function startFloor() {
  const child = startGroup(bareWebview, [], { env: { ...process.env, QUOREL_BENCH: "events" }, stdio: ["ignore", "pipe", "ignore"] });
  let text = "";
  await new Promise((done, fail) => {
    child.stdout.on("data", (d) => (text += d) && text.includes("ready\n") && done());
    child.once("exit", () => fail(new Error("the bare webview ended before it was ready")));
    setTimeout(() => fail(new Error("the bare webview was not ready within 60 s")), 60_000).unref();
  });
  return child;
}

async function openPage() {
  return PageProbe.open({ port: inspectorPort, label: "settings", timeoutMs: 120_000 });
}

const tasks = (pid) => {
  try {
    return pid ? readdirSync(`/proc/${pid}/task`) : [];
  } catch {
    return [];
  }
};

async function inspect(minute, sampler) {
  state.inspecting = true;
  let page;
  try {
    page = await openPage();
    const web = sampler.webPid;
    const before = new Set(tasks(web));
    const [profile, gc] = await Promise.all([cpuProfile(page, PROFILE_MS), garbageCollections(page, PROFILE_MS)]);
    // JavaScriptCore's sampling profiler thread ("jsc.sampling-profiler.thread", which Linux shows
    // by its last part); the collector's and the memory tracker's threads started meanwhile are
    // the page's own work and stay in.
    const added = tasks(web).filter((tid) => !before.has(tid) && read(`/proc/${web}/task/${tid}/comm`).trim() === "thread");
    if (added.length) {
      sampler.exclude(added);
      log(`[${stamp()}] threads the profile started in the web process, left out of its figures from now on: ${sampler.excluded.join(", ")}`);
    }
    const timeline = await mainThreadTime(page, TIMELINE_MS);
    const heap = await heapSnapshotSummary(page);
    log(`[${stamp()}] inspection after minute ${minute}: the page's scripts over ${PROFILE_MS / 1000} s (sampling profiler)`);
    log(formatProfile(profile, { source: sourceExcerpt }));
    log(`[${stamp()}] garbage collections over the same ${PROFILE_MS / 1000} s`);
    log(formatCollections(gc));
    log(`[${stamp()}] the page's thread over the next ${TIMELINE_MS / 1000} s (timeline records)`);
    log(formatMainThread(timeline));
    log(`[${stamp()}] heap snapshot after minute ${minute}`);
    log(formatHeap(heap));
    record({ inspection: minute, profile, gc, timeline, heap: { objects: heap.objects, bytes: heap.bytes, top: heap.top, ms: heap.ms } });
  } catch (error) {
    // An inspection that fails says why, and the meeting's figures go on.
    log(`[${stamp()}] inspection after minute ${minute} FAILED: ${error.message}`);
  } finally {
    page?.close();
    state.inspecting = false;
  }
}

// ---- the kill check -------------------------------------------------------------------------

const texts = (tokens) => tokens.map((t) => String(t.text ?? "").trim()).filter((t) => t && !/^<\w+>$/.test(t));

async function killCheck(minute) {
  const sessionFile = join(data, "recording-session.json");
  const killedAt = Date.now();
  process.kill(-state.program.pid, "SIGKILL");
  await waitFor("the killed program's processes to end", () => !groupAlive(state.program.pid), { timeoutMs: 30_000 });
  await stopGroup(state.program).catch(() => {});
  const expected = sent.filter((s) => s.at <= killedAt - 500).map((s) => s.text);
  const lastHalfSecond = sent.filter((s) => s.at > killedAt - 500 && s.at <= killedAt).length;
  log(`[${stamp()}] kill check: program killed at the end of minute ${minute}; the stand-in had sent ${expected.length} final words up to 500 ms before (and ${lastHalfSecond} in the last 500 ms)`);
  const stored = existsSync(sessionFile) ? statSync(sessionFile).size : 0;
  log(`  data folder at the kill: ${Object.entries(dataFiles(data)).map(([n, b]) => `${n} ${size(b)}`).join(", ")} (recording-session.json ${size(stored)})`);
  // The speech after the restart says other words: whatever comes back of the meeting is known.
  recognition.setScript(AFTER_RESTART);
  const requestsBefore = backend.requests.length;
  startProgram();
  const page = await openPage();
  try {
    await waitFor(
      "the recovered session on its page",
      async () => {
        if (!groupAlive(state.program.pid)) throw programEnded("waiting for the recovered session");
        return (await pathname(page)) === "/transcribe" && ["recording", "paused"].includes(await buttonState(page));
      },
      { timeoutMs: 180_000, intervalMs: 500 },
    );
    log(`[${stamp()}] recovered: the session is back on the Transcribe page, ${await buttonState(page)}`);
    // Each control is pressed once it is there (a busy page may show it a little later).
    const press = (label) => waitFor(`the control "${label}"`, () => clickLabel(page, label).then(() => true), { timeoutMs: 60_000, intervalMs: 250 });
    if ((await buttonState(page)) === "recording") await press("Pause recording");
    await waitFor("the paused state", async () => (await buttonState(page)) === "paused", { timeoutMs: 60_000 });
    await press("Save recording");
    const save = await waitFor(
      "the save request at the back end",
      () => backend.requests.slice(requestsBefore).find((r) => r.method === "POST" && r.path === SAVE_PATH && Array.isArray(r.body?.tokens)),
      { timeoutMs: 300_000, intervalMs: 250 },
    );
    const saved = texts(save.body.tokens);
    let prefix = 0;
    while (prefix < expected.length && saved[prefix] === expected[prefix]) prefix++;
    let inOrder = 0;
    for (let i = 0; i < saved.length && inOrder < expected.length; i++) if (saved[i] === expected[inOrder]) inOrder++;
    const pass = prefix === expected.length;
    log(`[${stamp()}] kill check ${pass ? "PASS" : "FAIL"}: words sent up to 500 ms before the kill ${expected.length}; in the save request ${saved.length} words (${save.body.tokens.length} tokens); the sent words found at its start, in order: ${prefix}; as a subsequence: ${inOrder}`);
    if (!pass) log(`  first difference at word ${prefix}: sent ${JSON.stringify(expected.slice(prefix, prefix + 8))}, saved ${JSON.stringify(saved.slice(prefix, prefix + 8))}`);
    record({ killCheck: { minute, pass, expected: expected.length, lastHalfSecond, saved: saved.length, tokens: save.body.tokens.length, prefix, inOrder, sessionFileBytes: stored } });
    await waitFor("the record's page", async () => /^\/transcription\/[0-9a-f-]+$/.test(await pathname(page)), { timeoutMs: 300_000, intervalMs: 500 }).catch((error) => log(`  (after the save: ${error.message})`));
    return pass;
  } finally {
    await clearStoredSession(page).catch(() => {});
    page.close();
  }
}

// ---- the minutes ------------------------------------------------------------------------------

function minuteLine(m) {
  const c = m.cpu;
  const files = m.files;
  const session = files["recording-session.json"];
  const other = Object.entries(files)
    .filter(([name]) => name !== "recording-session.json")
    .sort((a, b) => b[1] - a[1])[0];
  const floor = opts.floor ? `${c.floor.toFixed(1).padStart(6)}` : "     —";
  const floorPss = opts.floor ? `${mb(m.floorWebPeak).padStart(5)}` : "    —";
  return (
    `${String(m.minute).padStart(3)}  ${c.web.toFixed(1).padStart(6)} ${c.program.toFixed(1).padStart(6)} ${c.sound.toFixed(1).padStart(6)} ${c.tree.toFixed(1).padStart(6)} ${floor}   ` +
    `${mb(m.webPss).padStart(5)} ${mb(m.webPeak).padStart(5)} ${mb(m.programPss).padStart(5)} ${floorPss}  ${m.load.toFixed(1).padStart(5)}  ` +
    `${session === undefined ? "—" : size(session)}  ${other ? `${other[0]} ${size(other[1])}` : "—"}${m.inspected ? "  (inspected)" : ""}${m.excluded > 0.05 ? `  (profiler thread left out: ${m.excluded.toFixed(1)} s)` : ""}` +
    `${m.webChanged ? "  (web process replaced)" : ""}${m.readings < 10 ? `  (${m.readings} readings)` : ""}`
  );
}

const HEADER = [
  "         CPU seconds in the minute                  PSS MB                      load  recording-session.json, largest other file",
  "min     web   prog  sound   tree  floor     web  peak  prog floor",
].join("\n");

function summary(minutes) {
  // The comparisons take the last minute no inspection ran in (an inspection after the final
  // minute runs after its figures).
  const last = minutes.findLast((m) => !m.inspected) ?? minutes.at(-1);
  const wanted = [...new Set([5, 30, 60, last.minute])].filter((n) => n <= minutes.length).sort((a, b) => a - b);
  const rows = wanted.map((n) => minutes.find((m) => m.minute === n)).filter(Boolean);
  const first = minutes.find((m) => m.minute === 5) ?? minutes[0];
  log("");
  log(`summary (minutes ${rows.map((r) => `${r.minute}${r.inspected ? "*" : ""}`).join(", ")}; CPU in seconds used in the minute, PSS in MB${rows.some((r) => r.inspected) ? "; * an inspection ran in that minute" : ""})`);
  log(`  minute              ${rows.map((r) => `${r.minute}${r.inspected ? "*" : ""}`.padStart(8)).join("")}`);
  const line = (label, f) => log(`  ${label.padEnd(20)}${rows.map((r) => f(r).padStart(8)).join("")}`);
  line("web process CPU", (r) => r.cpu.web.toFixed(1));
  line("program CPU", (r) => r.cpu.program.toFixed(1));
  line("sound server CPU", (r) => r.cpu.sound.toFixed(1));
  line("whole tree CPU", (r) => r.cpu.tree.toFixed(1));
  if (opts.floor) line("floor tree CPU", (r) => r.cpu.floor.toFixed(1));
  line("web PSS peak", (r) => mb(r.webPeak));
  line("web PSS now", (r) => mb(r.webPss));
  line("program PSS", (r) => mb(r.programPss));
  if (opts.floor) line("floor web PSS peak", (r) => mb(r.floorWebPeak));
  line("session file KB", (r) => String(Math.round((r.files["recording-session.json"] ?? 0) / 1024)));
  line("load", (r) => r.load.toFixed(1));
  const pct = (a, b) => (b > 0 ? `${a >= b ? "+" : ""}${(((a - b) / b) * 100).toFixed(1)} %` : "—");
  log(`  CPU a minute, minute ${last.minute} against minute ${first.minute} (target: within 10 %):`);
  log(`    whole tree ${first.cpu.tree.toFixed(1)} → ${last.cpu.tree.toFixed(1)} s (${pct(last.cpu.tree, first.cpu.tree)}); web process ${pct(last.cpu.web, first.cpu.web)}; program ${pct(last.cpu.program, first.cpu.program)}${opts.floor ? `; floor ${first.cpu.floor.toFixed(1)} → ${last.cpu.floor.toFixed(1)} s (${pct(last.cpu.floor, first.cpu.floor)})` : ""}`);
  const grew = (last.webPeak - first.webPeak) / 1024 / 1024;
  log(`  web process peak PSS, minute ${last.minute} minus minute ${first.minute} (target: under 150 MB): ${grew >= 0 ? "+" : ""}${grew.toFixed(0)} MB (${mb(first.webPeak)} → ${mb(last.webPeak)} MB)${opts.floor ? `; floor ${((last.floorWebPeak - first.floorWebPeak) / 1024 / 1024).toFixed(0)} MB (${mb(first.floorWebPeak)} → ${mb(last.floorWebPeak)} MB)` : ""}`);
  for (const r of new Set([first, last])) log(`  busiest threads of the program's tree in minute ${r.minute}: ${r.threads.map((t) => `${t.name} ${t.cpu.toFixed(1)} s`).join(", ")}`);
}

// ---- the run ----------------------------------------------------------------------------------

let failure = null;
let page = null;
try {
  log(`long meeting: ${opts.minutes} minutes${opts.inspectAt.length ? `, inspected after minutes ${opts.inspectAt.join(", ")}` : ""}${opts.killAt ? `, killed at the end of minute ${opts.killAt}` : ""}; floor ${opts.floor ? "on" : "off"}; ${script.text.split(" ").length} words scripted, one per ${script.msPerToken} ms; load ${loadAverage()}`);
  const openedUrls = installRecordingBrowser(home);
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, "u1-settings.json"), JSON.stringify(INTRODUCED));
  // Signed in once under the driver (the way the end-to-end tests sign in), then the driver goes.
  const driven = await startSignedIn({ binary, home, openedUrls });
  await driven.close();
  log(`[${stamp()}] signed in; starting the program with its inspector server on port ${inspectorPort}`);

  startProgram();
  page = await openPage();
  await waitFor("the Talvera link", () => clickLink(page, "Talvera"), { timeoutMs: 120_000, intervalMs: 250 });
  await waitFor("the Transcribe page", async () => (await pathname(page)) === "/transcribe" && (await buttonState(page)) === "stopped", { timeoutMs: 120_000, intervalMs: 250 });
  state.feed = startFeed();
  await clickLabel(page, "Start recording");
  await waitFor("the recording state", async () => (await buttonState(page)) === "recording", { timeoutMs: 60_000, intervalMs: 250 });
  await waitFor("live text on the page", async () => (await liveText(page)).trim().length > 0, { timeoutMs: 60_000, intervalMs: 250 });
  page.close();
  page = null;
  if (opts.floor) state.floor = await startFloor();
  log(`[${stamp()}] recording; live text on the page${opts.floor ? "; the floor is up" : ""}`);
  log(HEADER);

  const sampler = new MeetingSampler(() => ({ program: state.program?.pid ?? null, floor: state.floor?.pid ?? null, sound: soundServer() }));
  const started = performance.now();
  const minutes = [];
  let inspections = Promise.resolve();
  for (let minute = 1; minute <= opts.minutes; minute++) {
    sampler.begin(minute);
    let inspected = state.inspecting;
    for (let step = 1; step <= MINUTE_MS / STEP_MS; step++) {
      const due = started + (minute - 1) * MINUTE_MS + step * STEP_MS;
      await sleep(Math.max(0, due - performance.now()));
      inspected ||= state.inspecting;
      sampler.sample();
      if (!groupAlive(state.program.pid)) throw programEnded(`minute ${minute}`);
      if (state.floor && !groupAlive(state.floor.pid)) throw new Error(`minute ${minute}: the floor's window ended`);
      if (state.feed.failed) throw new Error(`minute ${minute}: ${state.feed.failed}`);
      const quiet = Date.now() - (sent.at(-1)?.at ?? 0);
      if (quiet > SILENCE_LIMIT_MS) throw new Error(`minute ${minute}: the recognition stand-in has sent no word for ${Math.round(quiet / 1000)} s: the live transcription stopped (program errors: ${state.programErrors.slice(-800)})`);
    }
    const m = { ...sampler.end(), load: loadAverage(), files: dataFiles(data), inspected, words: sent.length };
    minutes.push(m);
    log(minuteLine(m));
    record({ ...m, at: new Date().toISOString() });
    if (opts.inspectAt.includes(minute)) inspections = inspections.then(() => inspect(minute, sampler));
  }
  if (opts.killAt) {
    await inspections;
    summary(minutes);
    const pass = await killCheck(opts.killAt);
    if (!pass) process.exitCode = 1;
  } else {
    summary(minutes);
    // An inspection after the last minute is taken while the meeting still goes on.
    await inspections;
    page = await openPage();
    await clickLabel(page, "Pause recording").catch(() => {});
    await clearStoredSession(page);
  }
} catch (error) {
  failure = error;
} finally {
  page?.close();
  state.feed?.stop();
  if (state.program) await stopGroup(state.program).catch(() => {});
  if (state.floor) await stopGroup(state.floor).catch(() => {});
  await recognition.close();
  await backend.close();
  home.remove();
}
if (failure) {
  console.error(`long meeting FAILED: ${failure.stack ?? failure.message}`);
  process.exit(1);
}
