// The Voice Typing page with a long dictation history, in the real program signed in through the
// back-end stand-in (under WebKitWebDriver; the driver only clicks and reads the page's figures):
//   click → rows   from the click on "Voice Typing" in the sidebar (coming from the Transcribe
//                  page) to the first dictation row in the page, timed by the page
//   longest task   the longest the page's thread was held meanwhile and for 1 s after the rows,
//                  watched by a 5 ms timer (WebKit has no long-task entries)
// RUNS clicks with RECORDS dictations in the history file (written before the start, in the
// order the program appends them); the same clicks with the history changed just before each
// ("transcriptions_updated" for it, as a dictation saved a moment before the click announces
// it: the page cannot show what it read before and reads it again); then the same clicks with
// the history emptied (the floor: the same page with nothing to show), the machine's load
// beside each.
//
//   /work/tools/netns-run BRANCH scripts/with-desktop node bench/voice/history_page.mjs build/src/quorel [RUNS] [RECORDS]
// DETAIL=1 prints each click with the page tasks over 50 ms (when, from the click, and how long)
// and the number of table rows in the page each time it changed.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { waitFor } from "../../tests/e2e/lib/wait.mjs";
import { ORGANIZATION, withHistoryPage } from "./history_file.mjs";

const binary = resolve(process.argv[2]);
const RUNS = Number(process.argv[3] ?? 7);
const RECORDS = Number(process.argv[4] ?? 10000);
const load = () => Number(readFileSync("/proc/loadavg", "utf8").split(" ")[0]);

// Page script: clicks the sidebar item, answers the time to the first row and the longest task.
const CLICK_AND_WATCH = `
  const done = arguments[arguments.length - 1];
  const item = document.querySelector('[aria-label="Voice Typing"]');
  let worst = 0, last = performance.now(), rowsAt = null; const long = [];
  const tick = setInterval(() => { const now = performance.now(); worst = Math.max(worst, now - last - 5); if (now - last - 5 > 50) long.push([Math.round(last - start), Math.round(now - last - 5)]); last = now; }, 5);
  const start = performance.now();
  // The rows in the document as they change (DETAIL: which step each long task belongs to).
  const trs = document.getElementsByTagName("tr"); const steps = []; let count = -1;
  const check = () => {
    if (count !== trs.length) { count = trs.length; steps.push([Math.round(performance.now() - start), count]); }
    if (rowsAt === null && (document.querySelector('[data-testid="dictation-row"]') || document.body.textContent.includes("When you make dictations they will appear here."))) {
      rowsAt = performance.now();
      setTimeout(() => { clearInterval(tick); done({ rowsMs: rowsAt - start, worst: Math.round(worst), long, steps }); }, 1000);
    }
  };
  const observer = new MutationObserver(check);
  observer.observe(document.body, { childList: true, subtree: true });
  setTimeout(() => { observer.disconnect(); if (rowsAt === null) { clearInterval(tick); done({ rowsMs: null, worst: Math.round(worst) }); } }, 20000);
  item.click();
`;

async function clicks(session, what, { changed = false } = {}) {
  const runs = [];
  for (let i = 0; i < RUNS; i++) {
    await session.execute(`document.querySelector('[aria-label="Talvera"]').click(); return true;`);
    await waitFor("the Transcribe page", async () => (await session.execute("return window.location.pathname;")) === "/transcribe");
    // Let the page settle before the click.
    await new Promise((done) => setTimeout(done, 1500));
    if (changed) await session.execute(`window.__QUOREL__.invoke("plugin:event|emit", { event: "transcriptions_updated", payload: "${ORGANIZATION}" }); return true;`);
    const before = load();
    const result = await session.executeAsync(CLICK_AND_WATCH);
    if (result.rowsMs === null) throw new Error(`${what}: no rows within 20 s`);
    runs.push({ ...result, load: (before + load()) / 2 });
    if (process.env.DETAIL) console.log(`    click -> rows ${result.rowsMs.toFixed(0)} ms; tasks over 50 ms [from the click, ms]: ${JSON.stringify(result.long)}; table rows in the page [from the click, count]: ${JSON.stringify(result.steps)}`);
  }
  const sorted = (key) => runs.map((r) => r[key]).sort((a, b) => a - b);
  const median = (key) => sorted(key)[Math.floor(runs.length / 2)];
  const range = (key) => `${sorted(key)[0].toFixed(0)}-${sorted(key).at(-1).toFixed(0)}`;
  console.log(`  ${what}: click -> rows median ${median("rowsMs").toFixed(0)} ms (${range("rowsMs")}); longest task median ${median("worst")} ms (${range("worst")}); load ${range("load")}`);
  return runs;
}

await withHistoryPage(binary, RECORDS, async (session) => {
  console.log(`the Voice Typing page, ${RUNS} clicks each, from the Transcribe page ("Talvera" in the sidebar)`);
  await clicks(session, `${RECORDS} dictations`);
  await clicks(session, `${RECORDS} dictations, changed just before the click`, { changed: true });
  await session.invoke("delete_all_transcriptions", { organizationId: ORGANIZATION });
  await clicks(session, "empty history (floor)");
});
process.exit(0);
