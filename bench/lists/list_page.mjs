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

const RECORDS = 10_000;
const runs = Number(process.argv[2] ?? 10);
const binary = process.env.QUOREL_BINARY;
if (!process.env.QUOREL_DESKTOP || !binary) {
  console.error("run inside scripts/with-desktop with QUOREL_BINARY set (bench/lists/run.sh does)");
  process.exit(2);
}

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
    const request = backend.requests.slice(before).find((r) => r.path === "/api/v1/transcriptions/" && r.method === "GET");
    firstPage.push(rowsAt - request.time);

    const lag = await session.executeAsync(`
      const done = arguments[arguments.length - 1];
      const input = document.querySelector('input[placeholder="Search transcriptions..."]');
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
      type();`);
    typing.push(lag);
  }
  firstPage.sort((a, b) => a - b);
  typing.sort((a, b) => a - b);
  console.log(`${RECORDS} transcriptions in one project, ${runs} runs`);
  console.log("measure                     median    p95   (ms)");
  console.log(`first page after request  ${String(percentile(firstPage, 50)).padStart(8)} ${String(percentile(firstPage, 95)).padStart(6)}`);
  console.log(`input held while typing   ${String(percentile(typing, 50)).padStart(8)} ${String(percentile(typing, 95)).padStart(6)}`);
} finally {
  if (session) await clearStoredSession(session).catch(() => {});
  await session?.close();
  await backend.close();
  home.remove();
}
