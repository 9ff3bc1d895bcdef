// Kept transcripts through the real program and the real bridge:
//   render      navigation → the stored view of a 2-hour transcript (20,000 tokens, no recording) on screen
//               (its first block shown and the scroll area as tall as the whole transcript),
//               beside the same for a 4-token transcript (network, route and page frame alone);
//               the difference is what the transcript's rendering costs
//   scroll      frame intervals while the transcript's scroll area goes to the end
//   idle        frame intervals with the page at rest (player ready, nothing playing)
//   follow      frame intervals while a recording plays and the view follows the words, and the
//               web process's main thread's CPU time per frame meanwhile (script, style, layout
//               and paint of the page; the machine's load changes it far less than the intervals);
//               then the same with the player's frequency bars taken out of the page
//   player      page → the 1-hour recording opened (its duration shown: the player reads the file's
//               head, then only what it plays); the click on Play → the position shown moving;
//               the web processes' resident memory before and after
// Render and follow each run beside their floors in the same page (described where they are
// measured and printed with them): the same content without the page's framework work.
// Prints medians (and the 95th percentile of frame intervals) over RUNS page openings; the lines
// with a floor print program and floor as median (min–max) and the ratio of the medians.
//
//   bench/transcripts/run.sh [RUNS]
import { closeSync, mkdirSync, openSync, readFileSync, writeFileSync, writeSync } from "node:fs";
import { join } from "node:path";
import { privateHome } from "../../tests/e2e/lib/env.mjs";
import { clearStoredSession, installRecordingBrowser, startBackendOnBuildPorts, startSignedIn } from "../../tests/e2e/lib/session.mjs";
import { keptTranscription, playerState } from "../../tests/e2e/lib/player.mjs";
import { waitFor } from "../../tests/e2e/lib/wait.mjs";
import { WAV_RATE, wavHeader } from "../../tests/e2e/lib/wav.mjs";
import { BRIDGE_GET, replayOf, sideBySide } from "../lib/floor.mjs";
import { residentKb, webProcesses } from "../lib/proc.mjs";

const runs = Number(process.argv[2] ?? 5);
const binary = process.env.QUOREL_BINARY;
if (!process.env.QUOREL_DESKTOP || !binary) {
  console.error("run inside scripts/with-desktop with QUOREL_BINARY set (bench/transcripts/run.sh does)");
  process.exit(2);
}

const HOUR_S = 3600;
const WORDS = "so the next item on the agenda is the budget for the third quarter and who owns it".split(" ");

function transcript(id, tokens, durationMs) {
  const step = durationMs / tokens;
  return keptTranscription({
    id,
    name: `Bench ${id}`,
    seconds: durationMs / 1000,
    recording_duration_ms: durationMs,
    tokens: Array.from({ length: tokens }, (_, i) => ({
      text: `${i % 12 === 0 ? "" : " "}${WORDS[i % WORDS.length]}`,
      start_ms: Math.round(i * step),
      end_ms: Math.round(i * step + step * 0.8),
      is_final: true,
      speaker: String(1 + (Math.floor(i / 40) % 3)),
      language: "en",
    })),
  });
}

// Four seconds of 16 kHz mono tone "syllables" (four a second, each with its own pitch and
// loudness, rising and falling), so that frequency bars move all the time as with speech.
const PATTERN_S = 4;
function syllables() {
  const pattern = Buffer.alloc(WAV_RATE * 2 * PATTERN_S);
  const syllable = WAV_RATE / 4;
  const PITCHES = [180, 240, 320, 410, 150, 270, 500, 360, 220, 300, 440, 200, 340, 260, 390, 170];
  for (let i = 0; i < WAV_RATE * PATTERN_S; i++) {
    const n = Math.floor(i / syllable);
    const envelope = Math.sin((Math.PI * (i % syllable)) / syllable) * (0.4 + (0.6 * ((n * 7) % 5)) / 4);
    const f = PITCHES[n % PITCHES.length];
    const t = i / WAV_RATE;
    const v = Math.sin(2 * Math.PI * f * t) + 0.5 * Math.sin(2 * Math.PI * 2 * f * t) + 0.25 * Math.sin(2 * Math.PI * 3.1 * f * t);
    pattern.writeInt16LE(Math.round(9000 * envelope * v), i * 2);
  }
  return pattern;
}

// A WAV of the syllables repeated for `seconds` (a multiple of four), written in pieces (an hour
// is 115 MB).
function writeWav(path, seconds) {
  const fd = openSync(path, "w");
  writeSync(fd, wavHeader(WAV_RATE * seconds * 2));
  const pattern = syllables();
  for (let s = 0; s < seconds; s += PATTERN_S) writeSync(fd, pattern);
  closeSync(fd);
}

// The floor's recording: 32 s of the same sound, as base64 for the page.
const FLOOR_WAV = (() => {
  const pattern = syllables();
  return Buffer.concat([wavHeader(pattern.length * 8), ...Array(8).fill(pattern)]).toString("base64");
})();

// Page-script source of "settled(then)": calls "then" once five frames in a row took under 25 ms
// (or after 3 s), so that a measurement does not start inside the page's unrelated work.
const SETTLED = `function settled(then) {
  const until = performance.now() + 3000;
  let last = performance.now(), calm = 0;
  const tick = (now) => {
    calm = now - last < 25 ? calm + 1 : 0;
    last = now;
    if (calm >= 5 || now > until) then();
    else requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}`;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil(0.95 * s.length) - 1)];
};
// This run's web processes and their resident kilobytes.
const webPids = () => webProcesses(home.root);
const webRss = () => residentKb(webPids());
// Nanoseconds on a CPU of the web processes' main threads (the page's thread).
const webMainCpuNs = () => {
  let total = 0;
  for (const pid of webPids()) {
    try {
      total += Number(readFileSync(`/proc/${pid}/task/${pid}/schedstat`, "latin1").split(" ")[0]);
    } catch {
      // the process ended meanwhile
    }
  }
  return total;
};

const backend = await startBackendOnBuildPorts({ quiet: true });
const home = privateHome();
let session;
try {
  // "text" is "long" without a recording on this computer: its opening is not shared with the
  // recording's download.
  backend.data.transcriptions.push(transcript("long", 20000, 2 * HOUR_S * 1000), transcript("text", 20000, 2 * HOUR_S * 1000), transcript("short", 4, 4000));
  const data = join(home.env.XDG_DATA_HOME, "com.quorel.quoreldesktop");
  mkdirSync(join(data, "recordings"), { recursive: true });
  writeWav(join(data, "recordings", "long.wav"), HOUR_S);
  // A user who has been through the first-run introductions.
  writeFileSync(join(data, "u1-settings.json"), JSON.stringify({ isOnboarding: false, isVoiceTypingOnboarding: false, voiceTypingOnboarded: true }));
  const openedUrls = installRecordingBrowser(home);
  session = await startSignedIn({ binary, home, openedUrls });
  // A 2-hour transcript's first answer takes longer than the driver's default.
  await session.command("POST", "/timeouts", { script: 300000 });

  // Opens a record page from the home page and answers the milliseconds until its view is there,
  // and the longest frame until then (the record's arrival on the page, its parse, the store and
  // the view's first render and layout, wherever they fall; the waits on the network are short
  // frames). The recording's download
  // starts meanwhile and takes the page's thread in long stretches of its own, so a later long
  // frame is not the transcript's.
  const open = (id, chunks) =>
    session.executeAsync(
      `${SETTLED}
       const [id, chunks, done] = arguments;
       history.pushState({}, "", "/"); dispatchEvent(new PopStateEvent("popstate"));
       settled(() => {
         const t0 = performance.now();
         let last = t0;
         history.pushState({}, "", "/transcription/" + id); dispatchEvent(new PopStateEvent("popstate"));
         let longest = 0;
         const check = () => {
           const now = performance.now();
           const view = document.querySelector('[data-testid="stored-transcript"]');
           longest = Math.max(longest, now - last);
           last = now;
           const scroller = view && view.closest(".mantine-ScrollArea-viewport");
           if (view && scroller && view.querySelector(".mantine-Badge-root") && scroller.scrollHeight >= chunks * 40)
             return requestAnimationFrame(() => done({ total: performance.now() - t0, longest }));
           requestAnimationFrame(check);
         };
         check();
       });`,
      id,
      chunks,
    );
  const frames = (script) =>
    session.executeAsync(
      `const done = arguments[0];
       const gaps = []; let last = performance.now(); let stop = false;
       const tick = (now) => { gaps.push(now - last); last = now; if (!stop) requestAnimationFrame(tick); };
       requestAnimationFrame(tick);
       (${script})().then(() => { stop = true; done(gaps.slice(1)); });`,
    );

  // The floor of "the frame that brought the view": in the record page just opened, its view out
  // of the page (display: none) and in its place the same record fetched through the same native
  // channel, parsed, and the blocks on screen as drawn put in as static HTML; the longest frame
  // until they are shown, measured as above.
  const openFloor = (replay, html) =>
    session.executeAsync(
      `${BRIDGE_GET}
       const [url, headers, html, done] = arguments;
       const view = document.querySelector('[data-testid="stored-transcript"]');
       view.style.display = "none";
       const host = document.createElement("div");
       host.id = "bench-floor";
       view.after(host);
       ${SETTLED}
       settled(() => {
         const t0 = performance.now();
         let last = t0, longest = 0;
         bridgeGet(url, headers).then((answer) => { if (answer.transcription.tokens.length) host.innerHTML = html; });
         const check = () => {
           const now = performance.now();
           const shown = host.querySelector(".mantine-Badge-root");
           longest = Math.max(longest, now - last);
           last = now;
           if (shown) return requestAnimationFrame(() => { host.remove(); view.style.display = ""; done({ total: performance.now() - t0, longest }); });
           requestAnimationFrame(check);
         };
         check();
       });`,
      replay.url,
      replay.headers,
      html,
    );

  const rows = { short: [], shortFrame: [], long: [], longFrame: [], floorLong: [], floorLongFrame: [], idle: [], idleCpu: [], scroll: [], follow: [], followCpu: [], followNoBars: [], followNoBarsCpu: [], floorFollow: [], floorFollowCpu: [], floorNoBars: [], floorNoBarsCpu: [], fetch: [], loadFrame: [], play: [], rssBefore: [], rssAfter: [] };
  for (let run = 0; run < runs; run++) {
    const short = await open("short", 1);
    rows.short.push(short.total);
    rows.shortFrame.push(short.longest);
    const text = await open("text", 500);
    rows.long.push(text.total);
    rows.longFrame.push(text.longest);
    const textRequest = backend.requests.filter((r) => r.method === "GET" && r.path.startsWith("/api/v1/transcriptions/text")).at(-1);
    const textHtml = await session.execute(`return document.querySelector('[data-testid="stored-transcript"]').outerHTML;`);
    const floorText = await openFloor(replayOf(backend, textRequest, { bench_floor: "1" }), textHtml);
    rows.floorLong.push(floorText.total);
    rows.floorLongFrame.push(floorText.longest);
    const before = webRss();
    const started = Date.now();
    await open("long", 500);
    // The page's longest frame while the recording loads (its download runs on the page's thread).
    await session.execute(`window.__longest = 0; window.__watching = true; let last = performance.now();
      const tick = () => { const t = performance.now(); window.__longest = Math.max(window.__longest, t - last); last = t; if (window.__watching) requestAnimationFrame(tick); };
      requestAnimationFrame(tick); return true;`);
    await waitFor("the hour of audio opened", async () => (await playerState(session))?.duration === "1:00:00", { timeoutMs: 120000, intervalMs: 20 });
    rows.fetch.push(Date.now() - started);
    rows.loadFrame.push(await session.execute(`window.__watching = false; return window.__longest;`));
    rows.rssAfter.push(webRss());
    rows.rssBefore.push(before);

    rows.scroll.push(
      ...(await frames(`async () => {
        const v = document.querySelector(".mantine-ScrollArea-viewport");
        for (let i = 0; i <= 60; i++) { v.scrollTop = (v.scrollHeight * i) / 60; await new Promise((r) => requestAnimationFrame(r)); }
      }`)),
    );

    // The page at rest with its player ready: what every frame costs without the transcript moving.
    const idleCpu = webMainCpuNs();
    const idle = await frames(`() => new Promise((r) => setTimeout(r, 2000))`);
    rows.idleCpu.push((webMainCpuNs() - idleCpu) / 1e6 / (idle.length + 1));
    rows.idle.push(...idle);

    const clickAt = Date.now();
    const el = await session.command("POST", "/element", { using: "css selector", value: '[data-testid="audio-player"] button[aria-label="Play"]' });
    await session.command("POST", `/element/${Object.values(el)[0]}/click`, {});
    await waitFor("playing", async () => (await playerState(session)).position !== "0:00", { intervalMs: 5 });
    rows.play.push(Date.now() - clickAt);
    const cpuBefore = webMainCpuNs();
    const gaps = await frames(`() => new Promise((r) => setTimeout(r, 5000))`);
    rows.followCpu.push((webMainCpuNs() - cpuBefore) / 1e6 / (gaps.length + 1));
    rows.follow.push(...gaps);
    // The same with the player's frequency bars out of the page: a canvas drawn at every frame
    // makes the desktop's software compositor draw the whole window again at every frame, which
    // takes most of the interval above on the headless desktop.
    await session.execute(`document.querySelector('[data-testid="playback-bars"]').style.display = "none"; return true;`);
    const cpuNoBars = webMainCpuNs();
    const noBars = await frames(`() => new Promise((r) => setTimeout(r, 3000))`);
    rows.followNoBarsCpu.push((webMainCpuNs() - cpuNoBars) / 1e6 / (noBars.length + 1));
    rows.followNoBars.push(...noBars);
    await session.execute(`document.querySelector('[data-testid="playback-bars"]').style.display = ""; return true;`);
    // The view as drawn while following (a word "current"), for the floor.
    const followHtml = await session.execute(`document.querySelector('[data-testid="audio-player"] button[aria-label="Pause"]')?.click(); return document.querySelector('[data-testid="stored-transcript"]').closest(".mantine-ScrollArea-viewport").innerHTML;`);

    // The floor of following: the same view as static HTML over it and, over the bars, a plain
    // canvas of the same size; the same sound played (from a buffer: a second media
    // element in this page fails) through an analyser of the same size; at every display frame 200 bars drawn from the analyser as
    // one path, and the "current" word moved along the static words at the transcript's pace.
    await session.execute(
      `const [html, wavBase64] = arguments;
       // Laid over the page's own (hidden, not taken out) in the same rectangles, so nothing of
       // the page's tree changes under it.
       const over = (element, id, tag) => {
         const r = element.getBoundingClientRect();
         const floor = document.createElement(tag);
         floor.id = id;
         floor.style.cssText = "position: fixed; z-index: 9999; overflow: hidden; background: var(--mantine-color-body); left: " + r.left + "px; top: " + r.top + "px; width: " + r.width + "px; height: " + r.height + "px";
         element.style.visibility = "hidden";
         document.body.append(floor);
         return floor;
       };
       const scroller = document.querySelector('[data-testid="stored-transcript"]').closest(".mantine-ScrollArea-viewport");
       const host = over(scroller, "bench-floor", "div");
       host.innerHTML = html;
       host.scrollTop = scroller.scrollTop;
       const bars = document.querySelector('[data-testid="playback-bars"]');
       const canvas = over(bars, "bench-floor-bars", "canvas");
       const start = document.createElement("button");
       start.id = "bench-floor-play";
       start.textContent = "floor";
       start.style.cssText = "position: fixed; right: 0; bottom: 0; z-index: 10000";
       document.body.append(start);
       start.onclick = () => {
         window.__floorState = "clicked";
         const wav = Uint8Array.from(atob(wavBase64), (c) => c.charCodeAt(0));
         const context = new AudioContext();
         const analyser = context.createAnalyser();
         analyser.fftSize = 1024;
         analyser.smoothingTimeConstant = 0.5;
         analyser.connect(context.destination);
         const source = context.createBufferSource();
         source.loop = true;
         source.connect(analyser);
         let startedAt = 0;
         const audio = { get currentTime() { return startedAt ? context.currentTime - startedAt : 0; }, get paused() { return !startedAt; }, stop: () => source.stop() };
         context.decodeAudioData(wav.buffer).then((buffer) => {
           source.buffer = buffer;
           source.start();
           startedAt = context.currentTime;
           window.__floorState = "playing";
         }, (error) => (window.__floorState = String(error)));
         const words = [...host.querySelectorAll("[data-word]")];
         const current = host.querySelector('[data-word="current"]')?.className ?? "";
         const data = new Uint8Array(analyser.frequencyBinCount);
         const ctx = canvas.getContext("2d");
         const ratio = devicePixelRatio || 1;
         canvas.width = Math.round(canvas.clientWidth * ratio);
         canvas.height = Math.round(canvas.clientHeight * ratio);
         ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
         const width = canvas.clientWidth, height = canvas.clientHeight, slot = width / 200;
         let shownWord = -1;
         window.__floor = { audio, context, stop: false };
         const frame = () => {
           if (window.__floor.stop) return;
           const word = Math.floor((audio.currentTime * 1000) / ${(2 * HOUR_S * 1000) / 20000}) % Math.max(words.length, 1);
           if (words.length && word !== shownWord) {
             if (shownWord >= 0) { words[shownWord].className = ""; words[shownWord].dataset.word = "played"; }
             words[word].className = current;
             words[word].dataset.word = "current";
             shownWord = word;
           }
           if (canvas.style.display !== "none") {
             analyser.getByteFrequencyData(data);
             ctx.clearRect(0, 0, width, height);
             ctx.fillStyle = "#8ab4f8";
             ctx.beginPath();
             for (let i = 0; i < 200; i++) {
               const half = Math.max((data[2 + i] / 255) * height * 0.5, 1);
               ctx.rect(i * slot + 0.5, height / 2 - half, slot - 1, 2 * half);
             }
             ctx.fill();
           }
           requestAnimationFrame(frame);
         };
         requestAnimationFrame(frame);
       };
       return true;`,
      followHtml,
      FLOOR_WAV,
    );
    const floorButton = await session.command("POST", "/element", { using: "css selector", value: "#bench-floor-play" });
    await session.command("POST", `/element/${Object.values(floorButton)[0]}/click`, {});
    await waitFor("the floor playing", () =>
      session.execute(`const f = window.__floor;
        if (f && !f.audio.paused && f.audio.currentTime > 0) return true;
        throw new Error(JSON.stringify({ state: window.__floorState, time: f?.audio.currentTime, context: f?.context.state }));`),
    );
    const floorCpu = webMainCpuNs();
    const floorGaps = await frames(`() => new Promise((r) => setTimeout(r, 5000))`);
    rows.floorFollowCpu.push((webMainCpuNs() - floorCpu) / 1e6 / (floorGaps.length + 1));
    rows.floorFollow.push(...floorGaps);
    const lost = await session.execute(`const c = document.getElementById("bench-floor-bars"); if (c) { c.style.display = "none"; return null; } return { href: location.href, floor: !!window.__floor, canvases: document.querySelectorAll("canvas").length, host: !!document.getElementById("bench-floor"), state: window.__floorState, text: document.body.innerText.slice(0, 300) };`);
    if (lost) throw new Error(`the floor's canvas went: ${JSON.stringify(lost)}`);
    const floorNoBarsCpu = webMainCpuNs();
    const floorNoBars = await frames(`() => new Promise((r) => setTimeout(r, 3000))`);
    rows.floorNoBarsCpu.push((webMainCpuNs() - floorNoBarsCpu) / 1e6 / (floorNoBars.length + 1));
    rows.floorNoBars.push(...floorNoBars);
    await session.execute(
      `window.__floor.stop = true; window.__floor.audio.stop(); window.__floor.context.close();
       for (const id of ["bench-floor", "bench-floor-bars", "bench-floor-play"]) document.getElementById(id)?.remove();
       document.querySelector('[data-testid="stored-transcript"]').closest(".mantine-ScrollArea-viewport").style.visibility = "";
       document.querySelector('[data-testid="playback-bars"]').style.visibility = "";
       return true;`,
    );
  }

  const ms = (x) => `${x.toFixed(1)} ms`;
  console.log(`runs: ${runs}; the floors: the same record through the same native channel and the view's blocks as drawn put in as static HTML (render); the same view static, a word moved along at the transcript's pace, the same recording played through an analyser and 200 bars drawn on a plain canvas at every frame (follow)`);
  console.log("                                           program: median (min–max)         floor: median (min–max)");
  console.log(sideBySide("render: longest frame, 2-hour view", rows.longFrame, rows.floorLongFrame));
  console.log(sideBySide("render: navigation → 2-hour view", rows.long, rows.floorLong));
  console.log(sideBySide("follow with bars: frame interval", rows.follow, rows.floorFollow));
  console.log(sideBySide("follow with bars: page CPU per frame", rows.followCpu, rows.floorFollowCpu));
  console.log(sideBySide("follow, no bars: frame interval", rows.followNoBars, rows.floorNoBars));
  console.log(sideBySide("follow, no bars: page CPU per frame", rows.followNoBarsCpu, rows.floorNoBarsCpu));
  console.log(`render  2-hour transcript (20,000 tokens) median ${ms(median(rows.long))}; 4-token transcript ${ms(median(rows.short))}; rendering cost ≈ ${ms(median(rows.long) - median(rows.short))}; the longest frame until the view: 2-hour ${ms(median(rows.longFrame))}, 4-token ${ms(median(rows.shortFrame))}`);
  console.log(`scroll  frame interval median ${ms(median(rows.scroll))}, p95 ${ms(p95(rows.scroll))} (${rows.scroll.length} frames)`);
  console.log(`idle    frame interval median ${ms(median(rows.idle))}, p95 ${ms(p95(rows.idle))} (${rows.idle.length} frames); page thread CPU per frame median ${ms(median(rows.idleCpu))}`);
  console.log(`follow  frame interval median ${ms(median(rows.follow))}, p95 ${ms(p95(rows.follow))} (${rows.follow.length} frames); page thread CPU per frame median ${ms(median(rows.followCpu))}`);
  console.log(`follow  without the frequency bars: frame interval median ${ms(median(rows.followNoBars))}, p95 ${ms(p95(rows.followNoBars))} (${rows.followNoBars.length} frames); page thread CPU per frame median ${ms(median(rows.followNoBarsCpu))}`);
  console.log(`player  1-hour recording opened: median ${ms(median(rows.fetch))} (the page's longest frame meanwhile ${ms(median(rows.loadFrame))}); click → playing median ${ms(median(rows.play))}`);
  console.log(`memory  web processes' RSS median ${(median(rows.rssBefore) / 1024).toFixed(0)} MB before the page, ${(median(rows.rssAfter) / 1024).toFixed(0)} MB with the recording loaded`);
} finally {
  if (session) await clearStoredSession(session).catch(() => {});
  await session?.close();
  await backend.close();
  home.remove();
}
