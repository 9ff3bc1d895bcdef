// Kept transcripts through the real program and the real bridge:
//   render      navigation → the stored view of a 2-hour transcript (20,000 tokens) on screen,
//               beside the same for a 4-token transcript (network, route and page frame alone);
//               the difference is what the transcript's rendering costs
//   scroll      frame intervals while the transcript's scroll area goes to the end
//   follow      frame intervals while a recording plays and the view follows the words
//   player      page → the 1-hour recording (115 MB) fetched into its Blob and its metadata read;
//               the click on Play → "playing"; the web processes' resident memory before and after
// Prints medians (and the 95th percentile of frame intervals) over RUNS page openings.
//
//   bench/transcripts/run.sh [RUNS]
import { execFileSync } from "node:child_process";
import { mkdirSync, openSync, closeSync, writeSync } from "node:fs";
import { join } from "node:path";
import { privateHome } from "../../tests/e2e/lib/env.mjs";
import { clearStoredSession, installRecordingBrowser, signIn, startBackendOnBuildPorts } from "../../tests/e2e/lib/session.mjs";
import { startSession } from "../../tests/e2e/lib/webdriver.mjs";
import { waitFor } from "../../tests/e2e/lib/wait.mjs";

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
  return {
    id,
    name: `Bench ${id}`,
    organization_id: "org-personal",
    project_id: "p-personal",
    author_id: "u1",
    created_at: "2026-03-05T14:07:00Z",
    transcription_type: "transcription",
    async_transcription_status: "completed",
    recording_duration_ms: durationMs,
    tokens: Array.from({ length: tokens }, (_, i) => ({
      text: `${i % 12 === 0 ? "" : " "}${WORDS[i % WORDS.length]}`,
      start_ms: Math.round(i * step),
      end_ms: Math.round(i * step + step * 0.8),
      is_final: true,
      speaker: String(1 + (Math.floor(i / 40) % 3)),
      language: "en",
    })),
    speaker_names: {},
    parameters: {},
    tag_ids: [],
    analysis_results: [],
  };
}

// A 16 kHz mono WAV of a quiet tone, written in pieces (an hour is 115 MB).
function writeWav(path, seconds) {
  const rate = 16000;
  const bytes = rate * seconds * 2;
  const fd = openSync(path, "w");
  const head = Buffer.alloc(44);
  head.write("RIFF", 0);
  head.writeUInt32LE(36 + bytes, 4);
  head.write("WAVEfmt ", 8);
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20);
  head.writeUInt16LE(1, 22);
  head.writeUInt32LE(rate, 24);
  head.writeUInt32LE(rate * 2, 28);
  head.writeUInt16LE(2, 32);
  head.writeUInt16LE(16, 34);
  head.write("data", 36);
  head.writeUInt32LE(bytes, 40);
  writeSync(fd, head);
  const second = Buffer.alloc(rate * 2);
  for (let i = 0; i < rate; i++) second.writeInt16LE(Math.round(3000 * Math.sin((2 * Math.PI * 220 * i) / rate)), i * 2);
  for (let s = 0; s < seconds; s++) writeSync(fd, second);
  closeSync(fd);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil(0.95 * s.length) - 1)];
};
const webRss = () => {
  try {
    return execFileSync("ps", ["-C", "WebKitWebProcess", "-o", "rss="], { encoding: "utf8" })
      .split("\n")
      .filter(Boolean)
      .reduce((n, kb) => n + Number(kb), 0);
  } catch {
    return NaN;
  }
};

const backend = await startBackendOnBuildPorts({ quiet: true });
const home = privateHome();
let session;
try {
  backend.data.transcriptions.push(transcript("long", 20000, 2 * HOUR_S * 1000), transcript("short", 4, 4000));
  const data = join(home.env.XDG_DATA_HOME, "com.quorel.quoreldesktop");
  mkdirSync(join(data, "recordings"), { recursive: true });
  writeWav(join(data, "recordings", "long.wav"), HOUR_S);
  const openedUrls = installRecordingBrowser(home);
  session = await startSession({ binary, env: home.env });
  await session.window("settings");
  if ((await session.invoke("secure_store_get", { key: "auth_access_token" })).ok) {
    await clearStoredSession(session);
    await session.close();
    session = await startSession({ binary, env: home.env });
  }
  await signIn(session, { home, openedUrls, binary });

  // Opens a record page from the home page and answers the milliseconds until its view is there.
  const open = (id, chunks) =>
    session.executeAsync(
      `const [id, chunks, done] = arguments;
       history.pushState({}, "", "/"); dispatchEvent(new PopStateEvent("popstate"));
       requestAnimationFrame(() => requestAnimationFrame(() => {
         const t0 = performance.now();
         history.pushState({}, "", "/transcription/" + id); dispatchEvent(new PopStateEvent("popstate"));
         const check = () => {
           const view = document.querySelector('[data-testid="stored-transcript"]');
           if (view && view.querySelectorAll(".mantine-Stack-root > div").length >= chunks) return requestAnimationFrame(() => done(performance.now() - t0));
           requestAnimationFrame(check);
         };
         check();
       }));`,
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

  const rows = { short: [], long: [], scroll: [], follow: [], fetch: [], play: [], rssBefore: [], rssAfter: [] };
  for (let run = 0; run < runs; run++) {
    rows.short.push(await open("short", 1));
    const before = webRss();
    const started = Date.now();
    rows.long.push(await open("long", 500));
    await waitFor("the hour of audio in its Blob", () => session.execute(`const a = document.querySelector("audio"); return !!a && a.readyState >= 1 && a.src.startsWith("blob:");`), { timeoutMs: 120000, intervalMs: 20 });
    rows.fetch.push(Date.now() - started);
    rows.rssAfter.push(webRss());
    rows.rssBefore.push(before);

    rows.scroll.push(
      ...(await frames(`async () => {
        const v = document.querySelector(".mantine-ScrollArea-viewport");
        for (let i = 0; i <= 60; i++) { v.scrollTop = (v.scrollHeight * i) / 60; await new Promise((r) => requestAnimationFrame(r)); }
      }`)),
    );

    const clickAt = Date.now();
    const el = await session.command("POST", "/element", { using: "css selector", value: '[data-testid="audio-player"] button[aria-label="Play"]' });
    await session.command("POST", `/element/${Object.values(el)[0]}/click`, {});
    await waitFor("playing", () => session.execute(`const a = document.querySelector("audio"); return !a.paused && a.currentTime > 0;`), { intervalMs: 5 });
    rows.play.push(Date.now() - clickAt);
    rows.follow.push(...(await frames(`() => new Promise((r) => setTimeout(r, 5000))`)));
    await session.execute(`document.querySelector("audio").pause(); return true;`);
  }

  const ms = (x) => `${x.toFixed(1)} ms`;
  console.log(`runs: ${runs}`);
  console.log(`render  2-hour transcript (20,000 tokens) median ${ms(median(rows.long))}; 4-token transcript ${ms(median(rows.short))}; rendering cost ≈ ${ms(median(rows.long) - median(rows.short))}`);
  console.log(`scroll  frame interval median ${ms(median(rows.scroll))}, p95 ${ms(p95(rows.scroll))} (${rows.scroll.length} frames)`);
  console.log(`follow  frame interval median ${ms(median(rows.follow))}, p95 ${ms(p95(rows.follow))} (${rows.follow.length} frames)`);
  console.log(`player  1-hour recording fetched into its Blob and loaded: median ${ms(median(rows.fetch))}; click → playing median ${ms(median(rows.play))}`);
  console.log(`memory  web processes' RSS median ${(median(rows.rssBefore) / 1024).toFixed(0)} MB before the page, ${(median(rows.rssAfter) / 1024).toFixed(0)} MB with the recording loaded`);
} finally {
  if (session) await clearStoredSession(session).catch(() => {});
  await session?.close();
  await backend.close();
  home.remove();
}
