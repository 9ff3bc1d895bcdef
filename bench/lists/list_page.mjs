// The list page with 10,000 transcriptions on the back-end stand-in, in the real program:
//   first page   the list request reaching the stand-in → the 30 rows of the first page in the
//                page (the stand-in's filtering and answer, the shell's HTTP facility, the
//                request cache, the rendering)
//   typing       the longest the page's event loop was held while a search text was typed one
//                character every 60 ms, with the debounced searches and their re-renders
// All times are wall-clock milliseconds of one machine (node, the stand-in and the webview).
//
//   bench/lists/run.sh [RUNS]
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { privateHome } from "../../tests/e2e/lib/env.mjs";
import { clearStoredSession, installRecordingBrowser, signIn, startBackendOnBuildPorts } from "../../tests/e2e/lib/session.mjs";
import { startSession } from "../../tests/e2e/lib/webdriver.mjs";
import { waitFor } from "../../tests/e2e/lib/wait.mjs";
import { BRIDGE_GET, replayOf, sideBySide } from "../lib/floor.mjs";

const RECORDS = 10_000;
const runs = Number(process.argv[2] ?? 10);
const binary = process.env.QUOREL_BINARY;
if (!process.env.QUOREL_DESKTOP || !binary) {
  console.error("run inside scripts/with-desktop with QUOREL_BINARY set (bench/lists/run.sh does)");
  process.exit(2);
}

// The search field's pause after the last key before it searches.
const SEARCH_PAUSE_MS = 300;

// Page script: types "topic 42" into the input (selector) one character every 60 ms and answers
// through \`done\` the longest the page's event loop was held meanwhile and for 1.5 s after,
// watched by a 10 ms timer.
const TYPE_AND_WATCH = `function typeAndWatch(selector, done) {
  const input = document.querySelector(selector);
  const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const text = "topic 42";
  let worst = 0, last = performance.now(), typed = 0;
  const tick = setInterval(() => { const now = performance.now(); worst = Math.max(worst, now - last - 10); last = now; }, 10);
  const type = () => {
    typed += 1;
    set.call(input, text.slice(0, typed));
    input.dispatchEvent(new Event("input", { bubbles: true }));
    if (typed < text.length) setTimeout(type, 60);
    else setTimeout(() => { clearInterval(tick); done(Math.round(worst)); }, 1500);
  };
  type();
}`;

function percentile(sorted, p) {
  const rank = Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1));
  return sorted[rank];
}

const backend = await startBackendOnBuildPorts({ quiet: true });
const home = privateHome();
let session;
try {
  const template = backend.data.transcriptions[0];
  const start = Date.UTC(2026, 0, 1);
  backend.data.transcriptions = Array.from({ length: RECORDS }, (_, i) => ({
    ...structuredClone(template),
    id: `bench-${i}`,
    name: `Meeting ${i} about topic ${i % 97}`,
    project_id: "p-research",
    created_at: new Date(start + i * 3_600_000).toISOString(),
    tokens: [{ text: `Words of meeting ${i}.`, start_ms: 0, end_ms: 900, is_final: true, speaker: "1", language: "en" }],
  }));
  const openedUrls = installRecordingBrowser(home);
  const data = join(home.env.XDG_DATA_HOME, "com.quorel.quoreldesktop");
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, "u1-settings.json"), JSON.stringify({ isOnboarding: false, isVoiceTypingOnboarding: false, voiceTypingOnboarded: true, isTalveraOnboarding: false, isTranslatorOnboarding: false }));
  session = await startSession({ binary, env: home.env });
  await session.window("settings");
  await signIn(session, { home, openedUrls, binary });

  const firstPage = [];
  const typing = [];
  const floorFirst = [];
  const floorTyping = [];
  const listRequests = (from, search) =>
    backend.requests.slice(from).filter((r) => r.path === "/api/v1/transcriptions/" && r.method === "GET" && new URLSearchParams(r.query).has("search") === search);
  for (let run = 0; run < runs; run++) {
    // A fresh page each run, so nothing is answered from the request cache.
    if (run > 0) await session.execute("location.reload(); return true;");
    await waitFor("the main layout", () => session.execute(`return !!document.querySelector('[data-testid="sidebar"]');`).catch(() => false));
    const before = backend.requests.length;
    await session.execute(`
      window.__rowsAt = null;
      const seen = () => document.querySelectorAll('[data-testid="transcription-row"]').length >= 30;
      const observer = new MutationObserver(() => { if (seen()) { window.__rowsAt = Date.now(); observer.disconnect(); } });
      observer.observe(document.body, { childList: true, subtree: true });
      history.pushState(null, "", "/projects/p-research"); dispatchEvent(new PopStateEvent("popstate"));
      return true;`);
    const rowsAt = await waitFor("the first page", () => session.execute("return window.__rowsAt;"));
    const request = listRequests(before, false)[0];
    firstPage.push(rowsAt - request.time);
    // The first page as drawn, for the floor.
    const firstHtml = await session.execute(`return document.querySelector('[data-testid="transcription-pages"]').outerHTML;`);

    const beforeTyping = backend.requests.length;
    typing.push(await session.executeAsync(`(${TYPE_AND_WATCH})('input[placeholder="Search transcriptions..."]', arguments[0]);`));
    const searchRequest = listRequests(beforeTyping, true).at(-1);
    await waitFor("the search's rows", () => session.execute(`return !document.querySelector('[data-testid="transcription-pages"][aria-busy="true"]') && document.querySelectorAll('[data-testid="transcription-row"]').length > 0;`));
    const searchHtml = await session.execute(`return document.querySelector('[data-testid="transcription-pages"]').outerHTML;`);

    // The floor, in the same page: the real list out of view (display: none), and in its place
    // the same requests through the same native channel, their answers parsed, and the rows as
    // drawn above put in as static HTML with the page's styles (no React, store or cache).
    const beforeFloor = backend.requests.length;
    await session.execute(`${BRIDGE_GET}
      const [url, headers, html] = arguments;
      const pages = document.querySelector('[data-testid="transcription-pages"]');
      const host = document.createElement("div");
      host.id = "bench-floor";
      pages.style.display = "none";
      pages.after(host);
      window.__rowsAt = null;
      const observer = new MutationObserver(() => { if (host.querySelectorAll('[data-testid="transcription-row"]').length >= 30) { window.__rowsAt = Date.now(); observer.disconnect(); } });
      observer.observe(host, { childList: true, subtree: true });
      bridgeGet(url, headers).then((answer) => { if (answer.transcriptions.length) host.innerHTML = html; });
      return true;`, ...Object.values(replayOf(backend, request, { bench_floor: "1" })), firstHtml);
    const floorRowsAt = await waitFor("the floor's first page", () => session.execute("return window.__rowsAt;"));
    floorFirst.push(floorRowsAt - backend.requests.slice(beforeFloor).find((r) => r.query.includes("bench_floor")).time);
    const replay = replayOf(backend, searchRequest, { bench_floor: "1" });
    floorTyping.push(
      await session.executeAsync(
        `${BRIDGE_GET}
        const [url, headers, html, done] = arguments;
        const host = document.getElementById("bench-floor");
        const input = document.querySelector('input[placeholder="Search transcriptions..."]').cloneNode();
        input.id = "bench-floor-input";
        input.value = "";
        host.prepend(input);
        // The search field's pause before a search, then the stale page dimmed until the answer.
        let timer = 0;
        input.addEventListener("input", () => {
          clearTimeout(timer);
          timer = setTimeout(() => {
            const pages = host.querySelector('[data-testid="transcription-pages"]');
            pages.style.opacity = "0.4";
            bridgeGet(url, headers).then(() => { pages.outerHTML = html; });
          }, ${SEARCH_PAUSE_MS});
        });
        (${TYPE_AND_WATCH})("#bench-floor-input", done);`,
        replay.url,
        replay.headers,
        searchHtml,
      ),
    );
  }
  console.log(`${RECORDS} transcriptions in one project, ${runs} runs; the floor: the same requests through the same native channel and the same rows as static HTML in the same page`);
  console.log("                                          program: median (min–max)        floor: median (min–max)");
  console.log(sideBySide("first page after request", firstPage, floorFirst));
  console.log(sideBySide("input held while typing", typing, floorTyping));
  const p95 = (xs) => percentile([...xs].sort((a, b) => a - b), 95);
  console.log(`p95: first page ${p95(firstPage)} ms (floor ${p95(floorFirst)}), input held ${p95(typing)} ms (floor ${p95(floorTyping)})`);
} finally {
  if (session) await clearStoredSession(session).catch(() => {});
  await session?.close();
  await backend.close();
  home.remove();
}
