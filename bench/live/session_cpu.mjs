// Live transcription on the Transcribe page as a user meets it, beside its floors, runs interleaved.
//
//   bench/live/session_cpu.sh [SECONDS] [ROUNDS]        (15 s windows, 3 rounds unless told)
//   PROFILE=1 also takes a sampling profile of the page's scripts, its thread's time by kind of
//   work, and what it painted (each Paint's rectangle) and laid out during one more recording
//   (after the rounds, so no figure carries the profiler).
//
// The program (build/src/quorel as `make run` starts it: no automation flag) in a private home,
// signed in once through the back-end stand-in under WebKitWebDriver (then closed: the keyring
// keeps the session), started again with WebKit's inspector server on a free loopback port;
// bench/lib/page_probe.mjs clicks through that (Talvera, the record button) and otherwise leaves
// the page alone. Speech loops into the virtual microphone the whole run; the recognition
// stand-in, scripted, answers with a word every 250 ms.
//
// Each round, in this order:
//   recording      a session started with the record button, measured from 3 s after its live
//                  text showed: the live text and the 300 bars on screen, as the user sees them
//   nothing painted  the same session with the live text and the bars hidden (display: none): the
//                  page still receives every chunk and token message and sends the audio on
//   (the session is discarded, the page idle)
//   floor, chunks  the bare WebKitGTK window (`bench_bare_webview`, QUOREL_BENCH=events) receiving
//                  the same chunks the way the shell delivers them (10 a second, 3200 bytes, one
//                  fixed function body called with the bytes in base64), a listener counting them
//   floor, bars    the same drawing 300 bars from the chunks on a canvas of the page's bars' own
//                  size (read from the page), as one path, at most 10 frames a second (the page's
//                  rate) while a bar moves
//   floor, bars + text  the same, and a text growing by a word every 250 ms in a block of the text
//                  panel's place and size (put in through WebKit's inspector server, which is
//                  closed before the window is measured)
// The program's page is measured with the inspector's connection closed too (`unobserved`): while
// one is connected, WebKit repaints the whole view at every change of the page.
// For each: CPU ms per second of the whole process tree (program, web process, network process,
// crash reporter; the floor's window and its web processes) and its wake-ups, the sound server's
// apart (it also plays the speech: the floors' windows show what that alone costs), the screen's
// repaints per second (the X server's damage reports, bench_screen_quiet --count: frames drawn, a
// count the load does not change), the 1-minute load; and the busiest threads. At the end, medians
// with min-max and the ratios the target is set on.
//
// Needs the headless desktop and a private network namespace (the stand-ins take the build's
// fixed ports): /work/tools/netns-run BRANCH bench/live/session_cpu.sh 15 3
import { execFile, execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { APP_ID } from "../../tests/e2e/lib/program.mjs";
import { privateHome } from "../../tests/e2e/lib/env.mjs";
import { startGroup, stopGroup } from "../../tests/e2e/lib/processes.mjs";
import { clearStoredSession, installRecordingBrowser, startBackendOnBuildPorts, startRecognitionOnBuildPort, startSignedIn } from "../../tests/e2e/lib/session.mjs";
import { buttonState, clickLabel, clickLink, liveText, pathname } from "../../tests/e2e/lib/ui.mjs";
import { waitFor } from "../../tests/e2e/lib/wait.mjs";
import { PageProbe, freePort, cpuProfile, formatMainThread, formatProfile, listTargets, mainThreadTime, timeline } from "../lib/page_probe.mjs";
import { follow, loadAverage, median, sleep, soundServer, tree } from "../lib/proc.mjs";

const SECONDS = Number(process.argv[2] ?? 15);
const ROUNDS = Number(process.argv[3] ?? 3);
const PROFILE = process.env.PROFILE === "1";
const BARS_FPS = process.env.BARS_FPS ?? "10";
const binary = process.env.QUOREL_BINARY;
const bareWebview = process.env.BARE_WEBVIEW;
const screenQuiet = process.env.SCREEN_QUIET;
if (!process.env.QUOREL_DESKTOP || !binary || !bareWebview || !screenQuiet) {
  console.error("run inside scripts/with-desktop with QUOREL_BINARY, BARE_WEBVIEW and SCREEN_QUIET set: bench/live/session_cpu.sh does");
  process.exit(2);
}
const INTRODUCED = { isOnboarding: false, isVoiceTypingOnboarding: false, voiceTypingOnboarded: true, isTalveraOnboarding: false, talveraOnboarded: true, isTranslatorOnboarding: false, translatorOnboarded: true };
const PANEL_TEXT = '[data-testid="recording-panel"] > div:first-child';
const BARS = '[data-testid="spectrum-bars"]';


// Repaints of the whole screen over the next `ms`.
function repaints(ms) {
  return new Promise((done, fail) =>
    execFile(screenQuiet, ["--count", String(ms)], (error, stdout) => (error ? fail(error) : done(Number(stdout.match(/repaints (\d+)/)?.[1])))),
  );
}

/** One measured window over the processes `pids()`: CPU, wake-ups, threads, the sound server, repaints, load. */
async function window_(pids) {
  const pulse = soundServer();
  const loadBefore = loadAverage();
  const frames = repaints(SECONDS * 1000);
  const whole = follow(pids);
  const server = pulse ? follow(() => [pulse]) : null;
  await sleep(SECONDS * 1000);
  const result = { tree: whole.stop(), server: server?.stop() ?? null, frames: (await frames) / SECONDS };
  result.load = (loadBefore + loadAverage()) / 2;
  return result;
}

// ---- the program ------------------------------------------------------------------------------

const recognition = await startRecognitionOnBuildPort({ mode: "scripted", script: { text: Array.from({ length: 4000 }, (_, i) => `word${i}`).join(" ") + ".", msPerToken: 250 } });
const backend = await startBackendOnBuildPorts({ config: { recognitionUrl: recognition.url, transcriptionMode: "scripted" }, quiet: true });
const home = privateHome();
const data = join(home.env.XDG_DATA_HOME, APP_ID);
const inspectorPort = await freePort();
let program = null;
let programErrors = "";
let page = null;
let speaking = false;
let speech = null;

function startProgram() {
  program = startGroup(binary, [], { env: { ...home.env, WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${inspectorPort}` }, cwd: home.root, stdio: ["ignore", "ignore", "pipe"] });
  program.stderr.on("data", (d) => (programErrors = (programErrors + d).slice(-4000)));
}

// While an inspector is connected to a page, WebKit repaints the whole view at every change of it
// (a word of live text repaints the whole window): the measured windows run with the connection
// closed, as a user's program runs, and it is opened again for the next clicks.
async function unobserved(measure) {
  page.close();
  try {
    return await measure();
  } finally {
    page = await PageProbe.open({ port: inspectorPort, label: "settings", timeoutMs: 60_000 });
  }
}

const hide = (selector, display) => page.evaluate(`document.querySelectorAll(${JSON.stringify(selector)}).forEach((e) => (e.style.display = ${JSON.stringify(display)})); true`);

async function startRecording() {
  await waitFor("the stopped page", async () => (await buttonState(page)) === "stopped", { timeoutMs: 60_000, intervalMs: 250 });
  await clickLabel(page, "Start recording");
  await waitFor("the recording state", async () => (await buttonState(page)) === "recording", { timeoutMs: 60_000, intervalMs: 250 });
  await waitFor("live text on the page", async () => (await liveText(page)).trim().length > 0, { timeoutMs: 60_000, intervalMs: 250 });
  await sleep(3000);
}

async function discardRecording() {
  await clickLabel(page, "Pause recording");
  await waitFor("the paused state", async () => (await buttonState(page)) === "paused", { timeoutMs: 60_000, intervalMs: 250 });
  await clickLabel(page, "Discard recording");
  await waitFor("the discard confirmation", () => page.evaluate(`(() => { const b = [...document.querySelectorAll("button")].find((e) => e.innerText.trim() === "Discard"); if (b) b.click(); return !!b; })()`), { timeoutMs: 30_000, intervalMs: 250 });
  await waitFor("the stopped page", async () => (await buttonState(page)) === "stopped", { timeoutMs: 60_000, intervalMs: 250 });
  await sleep(2000);
}

// ---- the floor ----------------------------------------------------------------------------------

// The floor's own live text: a word more every 250 ms (the recognition stand-in's pace) in a block
// of the page's text panel's place and size, as plain text in one element.
const FLOOR_TEXT = `(() => {
  const box = document.createElement("div");
  box.style.cssText = "position:absolute;left:96px;top:16px;width:1100px;height:560px;overflow:auto;font:16px/1.4 sans-serif";
  document.body.appendChild(box);
  let n = 0;
  setInterval(() => { box.textContent += (n ? " " : "") + "word" + n++; box.scrollTop = box.scrollHeight; }, 250);
  return true;
})()`;

async function floorOnce(mode, barsSize, { text = false } = {}) {
  const env = { ...process.env, QUOREL_BENCH: mode, BARS_FPS };
  if (barsSize) [env.BARS_WIDTH, env.BARS_HEIGHT] = barsSize.map(String);
  const port = text ? await freePort() : null;
  if (text) env.WEBKIT_INSPECTOR_HTTP_SERVER = `127.0.0.1:${port}`;
  const child = startGroup(bareWebview, [], { env, stdio: ["ignore", "pipe", "ignore"] });
  let probe = null;
  try {
    await new Promise((done, fail) => {
      let out = "";
      child.stdout.on("data", (d) => (out += d) && out.includes("ready\n") && done());
      child.once("exit", () => fail(new Error(`the bare webview (${mode}) ended before it was ready`)));
      setTimeout(() => fail(new Error(`the bare webview (${mode}) was not ready within 60 s`)), 60_000).unref();
    });
    if (text) {
      // Through WebKit's inspector server, closed again before the window is measured (see
      // `unobserved`).
      const target = await waitFor("the floor's page in its inspector", async () => (await listTargets(port)).find((t) => t.type === "WebPage"), { timeoutMs: 30_000, intervalMs: 250 });
      probe = await PageProbe.connect(port, target);
      await probe.evaluate(FLOOR_TEXT);
      probe.close();
    }
    await sleep(2000);
    return await window_(() => tree(child.pid));
  } finally {
    probe?.close();
    await stopGroup(child, "SIGKILL").catch(() => {});
  }
}

// ---- the profile (PROFILE=1) --------------------------------------------------------------------

// A few characters of the front end's bundle at a profile's url:line:column, to name minified functions.
const bundles = new Map();
const BUNDLE_DIRS = [resolve(dirname(binary), "../frontend-dist"), resolve(dirname(binary), "../../frontend/dist")];
function sourceExcerpt(url, line, column) {
  let path;
  try {
    path = BUNDLE_DIRS.map((dir) => join(dir, new URL(url).pathname)).find((p) => existsSync(p)) ?? null;
  } catch {
    return null;
  }
  if (!path) return null;
  if (!bundles.has(path)) bundles.set(path, readFileSync(path, "utf8").split("\n"));
  const text = bundles.get(path)?.[line - 1];
  return text ? text.slice(Math.max(0, column - 21), column + 49).replace(/\s+/g, " ") : null;
}

/** The page's Paint records by rectangle and Layout records by root over `ms`, most frequent first. */
async function paintsAndLayouts(ms) {
  const counts = new Map();
  const note = (key) => counts.set(key, (counts.get(key) ?? 0) + 1);
  const quad = (q) => (Array.isArray(q) ? `${q[0]},${q[1]} ${q[2] - q[0]}×${q[5] - q[1]}` : "?");
  const visit = (record) => {
    if (record.type === "Paint") note(`Paint ${quad(record.data?.clip)}`);
    if (record.type === "Layout") note(`Layout of ${quad(record.data?.root)}`);
    for (const child of record.children ?? []) visit(child);
  };
  await timeline(page, ms, visit);
  return `  ${[...counts].sort((a, b) => b[1] - a[1]).slice(0, 12).map(([key, n]) => `${n}× ${key}`).join(", ")}`;
}

// ---- the run ------------------------------------------------------------------------------------

const results = { recording: [], unpainted: [], events: [], bars: [], barsText: [] };
let barsSize = null;
let failure = null;
try {
  console.log(`live session on the Transcribe page: ${ROUNDS} rounds of ${SECONDS} s windows, interleaved with the floors; load ${loadAverage()}`);
  const openedUrls = installRecordingBrowser(home);
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, "u1-settings.json"), JSON.stringify(INTRODUCED));
  const driven = await startSignedIn({ binary, home, openedUrls });
  await driven.close();
  startProgram();
  page = await PageProbe.open({ port: inspectorPort, label: "settings", timeoutMs: 120_000 });
  await waitFor("the Talvera link", () => clickLink(page, "Talvera"), { timeoutMs: 120_000, intervalMs: 250 });
  await waitFor("the Transcribe page", async () => (await pathname(page)) === "/transcribe" && (await buttonState(page)) === "stopped", { timeoutMs: 120_000, intervalMs: 250 });

  const speechFile = join(home.root, "speech.wav");
  execFileSync("espeak-ng", ["-w", speechFile, "This sentence keeps the microphone busy while the benchmark measures the live session."]);
  speaking = true;
  speech = (async () => {
    while (speaking) await new Promise((done) => spawn("paplay", ["--device=micsink", speechFile], { stdio: "ignore" }).once("exit", done));
  })();

  const programTree = () => tree(program.pid);
  for (let round = 1; round <= ROUNDS; round++) {
    await startRecording();
    barsSize ??= await page.evaluate(`(() => { const c = document.querySelector('${BARS} canvas'); const r = c && c.getBoundingClientRect(); return r ? [Math.round(r.width), Math.round(r.height)] : null; })()`);
    const recording = await unobserved(() => window_(programTree));
    await hide(PANEL_TEXT, "none");
    await hide(BARS, "none");
    const unpainted = await unobserved(() => window_(programTree));
    await hide(PANEL_TEXT, "");
    await hide(BARS, "");
    await discardRecording();
    const events = await floorOnce("events", null);
    const bars = await floorOnce("events-bars", barsSize);
    const barsText = await floorOnce("events-bars", barsSize, { text: true });
    results.recording.push(recording);
    results.unpainted.push(unpainted);
    results.events.push(events);
    results.bars.push(bars);
    results.barsText.push(barsText);
    const line = (r) => `${r.tree.cpuMsPerSecond.toFixed(0)} ms/s, ${r.tree.wakeupsPerSecond.toFixed(0)} wake-ups/s, sound server ${r.server ? r.server.cpuMsPerSecond.toFixed(0) : "—"} ms/s, ${r.frames.toFixed(1)} repaints/s, load ${r.load.toFixed(1)}`;
    console.log(`round ${round}`);
    console.log(`  recording + live text + bars  ${line(recording)}\n    ${recording.tree.busiest}`);
    console.log(`  same, nothing painted         ${line(unpainted)}\n    ${unpainted.tree.busiest}`);
    console.log(`  floor, chunks                 ${line(events)}\n    ${events.tree.busiest}`);
    console.log(`  floor, chunks + 300 bars ${barsSize?.join(" × ")} at ${BARS_FPS}/s  ${line(bars)}\n    ${bars.tree.busiest}`);
    console.log(`  floor, the same + a text growing a word every 250 ms  ${line(barsText)}\n    ${barsText.tree.busiest}`);
  }

  const cpu = (rows) => rows.map((r) => r.tree.cpuMsPerSecond);
  const spreadOf = (values, digits = 0) => {
    const v = [...values].sort((a, b) => a - b);
    return `${median(v).toFixed(digits)} (${v[0].toFixed(digits)}–${v.at(-1).toFixed(digits)})`;
  };
  const row = (label, rows) =>
    console.log(
      `  ${label.padEnd(34)} ${spreadOf(cpu(rows)).padEnd(16)} ms/s; sound server ${spreadOf(rows.map((r) => r.server?.cpuMsPerSecond ?? 0))} ms/s; repaints ${spreadOf(rows.map((r) => r.frames), 1)}/s; wake-ups ${spreadOf(rows.map((r) => r.tree.wakeupsPerSecond))}/s; load ${spreadOf(rows.map((r) => r.load), 1)}`,
    );
  console.log(`summary, ${ROUNDS} rounds, medians (min–max), whole process tree`);
  row("recording + live text + bars", results.recording);
  row("same, nothing painted", results.unpainted);
  row("floor: chunks received", results.events);
  row(`floor: chunks + 300 bars ${barsSize?.join("×")}`, results.bars);
  row("floor: the same + a growing text", results.barsText);
  const ratio = (a, b) => (median(cpu(a)) / median(cpu(b))).toFixed(2);
  console.log(`  ratios of medians: recording / chunk floor ${ratio(results.recording, results.events)} (target ≤ 1.5); recording / bars floor ${ratio(results.recording, results.bars)}; recording / bars + text floor ${ratio(results.recording, results.barsText)}; nothing painted / chunk floor ${ratio(results.unpainted, results.events)}`);
  // The busiest threads of the last round, per second, program beside floor.
  const threadsOf = (r) => r.tree.threads.slice(0, 12).map((t) => `${t.name} ${t.cpuMsPerSecond.toFixed(1)} (${t.wakeupsPerSecond.toFixed(0)}/s)`).join(", ");
  console.log(`  threads, last round, ms/s (wake-ups/s):\n    recording: ${threadsOf(results.recording.at(-1))}\n    nothing painted: ${threadsOf(results.unpainted.at(-1))}\n    floor, bars: ${threadsOf(results.bars.at(-1))}\n    floor, chunks: ${threadsOf(results.events.at(-1))}`);

  if (PROFILE) {
    await startRecording();
    const profile = await cpuProfile(page, SECONDS * 1000, { top: 40 });
    console.log(`the page's scripts while recording (sampling profile, ${SECONDS} s)`);
    console.log(formatProfile(profile, { source: sourceExcerpt }));
    const timeline = await mainThreadTime(page, 10_000);
    console.log("the page's thread by kind of work, 10 s");
    console.log(formatMainThread(timeline));
    console.log("what the page painted and laid out, 5 s (timeline records: each Paint's rectangle, each Layout's root; with the inspector connected, every change repaints the whole view)");
    console.log(await paintsAndLayouts(5000));
    await hide(PANEL_TEXT, "none");
    await hide(BARS, "none");
    const hidden = await mainThreadTime(page, 10_000);
    console.log("the same, nothing painted");
    console.log(formatMainThread(hidden));
    await hide(PANEL_TEXT, "");
    await hide(BARS, "");
    await discardRecording();
  }
} catch (error) {
  failure = error;
} finally {
  speaking = false;
  await speech?.catch(() => {});
  if (page) await clearStoredSession(page).catch(() => {});
  page?.close();
  if (program) await stopGroup(program).catch(() => {});
  await recognition.close();
  await backend.close();
  home.remove();
}
if (failure) {
  console.error(`live session bench FAILED: ${failure.stack ?? failure.message}; the program's last errors: ${programErrors.slice(-1500)}`);
  process.exit(1);
}
