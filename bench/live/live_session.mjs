// Live-session benchmarks through the real program and its bridge, inside the headless desktop:
//
// 1. CPU of the program's whole process tree (the program and its web processes) per second,
//    first idle on the Transcribe page (the floor), then while a session records with speech
//    looping into the virtual microphone and the live transcript growing on screen. Printed as a
//    percentage of one core, with the breakdown per process. Target: under 5 % while recording.
//    Beside it, in the same run, the floor: the bare webview (BARE_WEBVIEW) receiving the same
//    audio chunks the same way (10 a second, 3200 bytes, a dispatchBytes call each) with a
//    listener that only counts them, then also drawing 300 bars on a canvas of the size of the
//    page's own, at most as many frames a second as the page's (10; BARS_FPS to change).
// 2. Uploading a WAV of UPLOAD_MINUTES minutes with the program's "upload_multipart" command (as the
//    save road does) against `curl -F` posting the same file to the same loopback receiver; each
//    side three times, best run kept. Target: at least 0.9 × curl's rate.
//
//   bench/live/run.sh [SECONDS] [UPLOAD_MINUTES]     (0 skips that part)
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, readFileSync, readdirSync, readlinkSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { DEFAULT_PORT, startRecognitionStandIn } from "../../tests/fakes/recognition/server.mjs";
import { privateHome } from "../../tests/e2e/lib/env.mjs";
import { clearStoredSession, installRecordingBrowser, signIn, startBackendOnBuildPorts } from "../../tests/e2e/lib/session.mjs";
import { waitFor } from "../../tests/e2e/lib/wait.mjs";
import { startSession } from "../../tests/e2e/lib/webdriver.mjs";

const seconds = Number(process.argv[2] ?? 60);
const uploadMinutes = Number(process.argv[3] ?? 60);
const binary = process.env.QUOREL_BINARY;
const bareWebview = process.env.BARE_WEBVIEW;
if (!process.env.QUOREL_DESKTOP || !binary) {
  console.error("run inside scripts/with-desktop with QUOREL_BINARY set (bench/live/run.sh does)");
  process.exit(2);
}
const TICKS = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));

function statOf(path) {
  const stat = readFileSync(path, "utf8");
  const rest = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return { ppid: Number(rest[1]), cpu: Number(rest[11]) + Number(rest[12]) };
}

function processes() {
  const all = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const { ppid, cpu } = statOf(`/proc/${entry}/stat`);
      all.set(Number(entry), { pid: Number(entry), ppid, cpu, name: readFileSync(`/proc/${entry}/comm`, "utf8").trim() });
    } catch {
      // gone meanwhile
    }
  }
  return all;
}

function tree(root) {
  const all = processes();
  const out = [];
  const walk = (pid) => {
    const p = all.get(pid);
    if (!p) return;
    out.push(p);
    for (const child of all.values()) if (child.ppid === pid) walk(child.pid);
  };
  walk(root);
  return out;
}

/** CPU ticks per "process/thread" name of the tree (threads of one name added up). */
function threads(root) {
  const rows = new Map();
  for (const p of tree(root)) {
    let tids = [];
    try {
      tids = readdirSync(`/proc/${p.pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tids) {
      try {
        const name = `${p.name}/${readFileSync(`/proc/${p.pid}/task/${tid}/comm`, "utf8").trim()}`;
        rows.set(`${p.pid}:${tid}`, { name, cpu: statOf(`/proc/${p.pid}/task/${tid}/stat`).cpu });
      } catch {
        // gone meanwhile
      }
    }
  }
  return rows;
}

function programPid(session) {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const { ppid } = statOf(`/proc/${entry}/stat`);
      if (ppid === session.driver.pid && readlinkSync(`/proc/${entry}/exe`) === binary) return Number(entry);
    } catch {
      // gone meanwhile
    }
  }
  return null;
}

const percentOf = (ticks, ms) => ((ticks / TICKS / (ms / 1000)) * 100).toFixed(2);

/** CPU per process name over `ms`, in percent of one core, with the busiest threads. */
/** The proportional resident memory (MB) of the tree's web processes. */
function webProcessMB(root) {
  let kb = 0;
  for (const p of tree(root)) {
    if (p.name !== "WebKitWebProces") continue;
    try {
      kb += Number(readFileSync(`/proc/${p.pid}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+) kB/m)?.[1] ?? 0);
    } catch {
      // gone meanwhile
    }
  }
  return kb / 1024;
}

async function measure(root, ms) {
  const memoryBefore = webProcessMB(root);
  const before = new Map(tree(root).map((p) => [p.pid, p]));
  const threadsBefore = threads(root);
  await new Promise((r) => setTimeout(r, ms));
  const rows = new Map();
  for (const p of tree(root)) rows.set(p.name, (rows.get(p.name) ?? 0) + p.cpu - (before.get(p.pid)?.cpu ?? 0));
  const byThread = new Map();
  for (const [key, t] of threads(root)) byThread.set(t.name, (byThread.get(t.name) ?? 0) + t.cpu - (threadsBefore.get(key)?.cpu ?? 0));
  const total = [...rows.values()].reduce((a, b) => a + b, 0);
  const busiest = [...byThread].filter(([, ticks]) => ticks > 0).sort((a, b) => b[1] - a[1]).slice(0, 8);
  return {
    percent: Number(percentOf(total, ms)),
    breakdown: [...rows].map(([name, ticks]) => `${name} ${percentOf(ticks, ms)}%`).join(", ") + `; web process PSS ${memoryBefore.toFixed(1)} → ${webProcessMB(root).toFixed(1)} MB`,
    threads: busiest.map(([name, ticks]) => `${name} ${percentOf(ticks, ms)}%`).join(", "),
  };
}

/** The bare webview in one of its event modes, measured like the program once it is ready. */
async function floorOnce(mode, barsSize, ms) {
  const env = { ...process.env, QUOREL_BENCH: mode };
  if (barsSize) [env.BARS_WIDTH, env.BARS_HEIGHT] = barsSize.map(String);
  // The rate the page's bars paint at most (BARS_FPS to compare another).
  env.BARS_FPS = process.env.BARS_FPS ?? "10";
  const child = spawn(bareWebview, [], { env, stdio: ["ignore", "pipe", "ignore"] });
  try {
    await new Promise((resolve, reject) => {
      let text = "";
      child.stdout.on("data", (d) => (text += d) && text.includes("ready\n") && resolve());
      child.once("exit", () => reject(new Error(`the bare webview (${mode}) ended before it was ready`)));
    });
    await new Promise((r) => setTimeout(r, 2000));
    return await measure(child.pid, ms);
  } finally {
    child.kill("SIGKILL");
    await new Promise((r) => (child.exitCode !== null ? r() : child.once("exit", r)));
  }
}

const home = privateHome();
const recognition = await startRecognitionStandIn({ port: DEFAULT_PORT, mode: "scripted", script: { text: Array.from({ length: 400 }, (_, i) => `word${i}`).join(" ") + ".", msPerToken: 250 } });
const backend = await startBackendOnBuildPorts({ config: { recognitionUrl: recognition.url, transcriptionMode: "scripted" }, quiet: true });
let session;
const players = [];
try {
  const openedUrls = installRecordingBrowser(home);
  const data = join(home.env.XDG_DATA_HOME, "com.quorel.quoreldesktop");
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, "u1-settings.json"), JSON.stringify({ isOnboarding: false, isTalveraOnboarding: false, talveraOnboarded: true, isVoiceTypingOnboarding: false, voiceTypingOnboarded: true }));
  session = await startSession({ binary, env: home.env });
  await session.window("settings");
  await clearStoredSession(session);
  await session.close();
  session = await startSession({ binary, env: home.env });
  await signIn(session, { home, openedUrls, binary });
  await waitFor("the Talvera link", () => session.execute(`const a = [...document.querySelectorAll("a, button")].find((e) => e.innerText.trim() === "Talvera"); if (a) a.click(); return !!a;`));
  await waitFor("the record button", () => session.execute(`return !!document.querySelector('[aria-label="Start recording"]');`));
  const pid = programPid(session);

  // ---- 1. CPU while idle on the page, then while recording with live text (skipped for 0 s)
  if (seconds > 0) {
    await new Promise((r) => setTimeout(r, 3000));
    const idle = await measure(pid, seconds * 1000);
    const speech = join(home.root, "speech.wav");
    execFileSync("espeak-ng", ["-w", speech, "This sentence keeps the microphone busy while the benchmark measures."]);
    let looping = true;
    const loop = async () => {
      while (looping) await new Promise((resolve) => spawn("paplay", ["--device=micsink", speech], { stdio: "ignore" }).once("exit", resolve));
    };
    players.push(loop());
    await session.execute(`document.querySelector('[aria-label="Start recording"]').click(); return true;`);
    await waitFor("live text", () => session.execute(`return document.querySelectorAll('[data-testid="live-text"], [data-testid="live-transcript"]').length > 0;`), { timeoutMs: 30000 });
    const recording = await measure(pid, seconds * 1000);
    const barsSize = await session.execute(`const c = document.querySelector('[data-testid="spectrum-bars"] canvas'); const r = c && c.getBoundingClientRect(); return r ? [Math.round(r.width), Math.round(r.height)] : null;`);
    // The same with the bars hidden: what the live text costs alone.
    const hide = (selector, display) => session.execute(`document.querySelectorAll(${JSON.stringify(selector)}).forEach((e) => (e.style.display = ${JSON.stringify(display)})); return true;`);
    await hide('[data-testid="spectrum-bars"]', "none");
    const textOnly = await measure(pid, seconds * 1000);
    await hide('[data-testid="spectrum-bars"]', "");
    // The floor under the same session: the live text and the bars hidden, so the page still
    // receives every audio chunk and token message and sends the audio on, but paints nothing.
    await session.execute(`document.querySelectorAll('[data-testid="recording-panel"] > div:first-child, [data-testid="spectrum-bars"]').forEach((e) => (e.style.display = "none")); return true;`);
    const unpainted = await measure(pid, seconds * 1000);
    await session.execute(`document.querySelectorAll('[data-testid="recording-panel"] > div:first-child, [data-testid="spectrum-bars"]').forEach((e) => (e.style.display = "")); return true;`);
    looping = false;
    await session.execute(`document.querySelector('[aria-label="Pause recording"]').click(); return true;`);
    await waitFor("paused", () => session.execute(`return !!document.querySelector('[aria-label="Resume recording"]');`));
    await session.execute(`document.querySelector('[aria-label="Discard recording"]').click(); return true;`);
    await waitFor("discard confirmation", () => session.execute(`const b = [...document.querySelectorAll("button")].find((e) => e.innerText.trim() === "Discard"); if (b) b.click(); return !!b;`));
    console.log(`live session CPU (whole process tree, % of one core over ${seconds} s)`);
    console.log(`  idle on the page  ${idle.percent.toFixed(2)}%   ${idle.breakdown}`);
    console.log(`    busiest threads: ${idle.threads}`);
    console.log(`  recording + live  ${recording.percent.toFixed(2)}%   ${recording.breakdown}`);
    console.log(`    busiest threads: ${recording.threads}`);
    console.log(`  same, bars hidden  ${textOnly.percent.toFixed(2)}%   ${textOnly.breakdown}`);
    console.log(`    busiest threads: ${textOnly.threads}`);
    console.log(`  same, nothing painted  ${unpainted.percent.toFixed(2)}%   ${unpainted.breakdown}`);
    console.log(`    busiest threads: ${unpainted.threads}`);
    console.log(`  cost of the session ${(recording.percent - idle.percent).toFixed(2)}% (target: recording under 5%)`);
    if (bareWebview) {
      for (const mode of ["events", "events-bars"]) {
        const floor = await floorOnce(mode, barsSize, seconds * 1000);
        console.log(`  floor, bare webview ${mode === "events" ? "receiving the chunks" : `receiving them and drawing bars ${barsSize?.join(" × ") ?? "1280 × 84"}`}  ${floor.percent.toFixed(2)}%   ${floor.breakdown}`);
        console.log(`    busiest threads: ${floor.threads}`);
      }
    }
  }

  // ---- 2. Upload through the bridge against curl -F (skipped for 0 minutes)
  if (uploadMinutes > 0) {
    const wav = join(home.root, "long.wav");
    execFileSync("sox", ["-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", String(uploadMinutes * 60), "whitenoise", "vol", "0.1"]);
    const size = statSync(wav).size;
    // Timed in the page from the call to its answer, so the WebDriver round trips are not counted;
    // a long upload outlives any one WebDriver call, so its answer is polled for.
    const viaProgram = async () => {
      const grant = backend.storage.presign(backend.origins.regional, "bench");
      await session.execute(
        `const [url, filePath, fields] = arguments;
         const bridge = window.__QUOREL__;
         window.__benchUpload = null;
         const channel = bridge.registerChannel(() => {});
         const started = performance.now();
         bridge.invoke("upload_multipart", { url, filePath, fileFieldName: "file", headers: {}, formData: fields, method: "POST", onProgress: { __quorelChannel: channel } })
           .then(() => (window.__benchUpload = { ms: performance.now() - started }), (err) => (window.__benchUpload = { err: String(err) }))
           .finally(() => bridge.unregisterChannel(channel));
         return true;`,
        grant.url,
        wav,
        grant.fields,
      );
      const answer = await waitFor("the program's upload", () => session.execute(`return window.__benchUpload;`), { timeoutMs: 15 * 60_000, intervalMs: 100 });
      if (answer.err) throw new Error(answer.err);
      if (!backend.storage.get(grant.fields.key)) throw new Error("the receiver holds no object after the program's upload");
      return Math.round(answer.ms);
    };
    // Spawned, never run synchronously: the receiver lives in this process's event loop.
    const viaCurl = async () => {
      const grant = backend.storage.presign(backend.origins.regional, "bench");
      const started = performance.now();
      const args = ["-sS", "-f", "-o", "/dev/null", "-F", `key=${grant.fields.key}`, "-F", `token=${grant.fields.token}`, "-F", `file=@${wav};type=application/octet-stream`, grant.url];
      await new Promise((resolve, reject) =>
        spawn("curl", args, { stdio: ["ignore", "ignore", "inherit"] }).once("exit", (code) => (code === 0 ? resolve() : reject(new Error(`curl exited with ${code}`)))),
      );
      const ms = performance.now() - started;
      if (!backend.storage.get(grant.fields.key)) throw new Error("the receiver holds no object after curl's upload");
      return Math.round(ms);
    };
    const program = [];
    const curl = [];
    for (let i = 0; i < 3; i++) {
      curl.push(await viaCurl());
      program.push(await viaProgram());
    }
    const best = (xs) => Math.min(...xs);
    const rate = (ms) => size / 1024 / 1024 / (ms / 1000);
    console.log(`upload of a ${uploadMinutes}-minute WAV (${(size / 1024 / 1024).toFixed(1)} MiB) to the loopback receiver, best of 3`);
    console.log(`  program  ${best(program)} ms  ${rate(best(program)).toFixed(1)} MiB/s   runs ${program.join(", ")}`);
    console.log(`  curl -F  ${best(curl)} ms  ${rate(best(curl)).toFixed(1)} MiB/s   runs ${curl.join(", ")}`);
    console.log(`  ratio ${(rate(best(program)) / rate(best(curl))).toFixed(2)} × curl (target: at least 0.9)`);
  }
} finally {
  if (session) await clearStoredSession(session).catch(() => {});
  await session?.close().catch(() => {});
  await recognition.close();
  await backend.close();
  home.remove();
}
