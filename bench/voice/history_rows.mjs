// What WebKit's own work on the Voice Typing page's dictation rows costs, without React, in the
// real program signed in through the back-end stand-in (under WebKitWebDriver). Once the page
// shows its 50 rows, ROWS of them are cloned into the list (a day group of their own, above the
// rows shown, where the page puts its first rows) and the page's thread is watched by a 1 ms
// timer: "insert" is the insertion with its style and layout forced at once; "frame" the page
// thread's busy time over the next 400 ms (what the timer's gaps over 8 ms exceed its 4 ms
// clamp by: the frame that draws them); "longest" the longest of those. Variants, each interleaved with the others, RUNS times:
//   idle       no change (the watch's own floor)
//   text       one visible row's time changed (what a small visible change costs)
//   nothing    an empty day group (what any change of the list costs); nothing-below, after the rows
//   rows       the rows as the page renders them
//   no-has     the same with the stylesheets' `:has()` rules taken out for the run
//   no-svg     the rows with their icons as empty boxes of the same size
//   divs       the same content in divs laid out by flex instead of table rows
//   no-fade    the rows with the list's fade-in (an opacity below 1) set to 1 for the run
//   system-font the rows in the system's sans-serif instead of the app's font
//   below      the rows appended after the last row (below the fold)
// VARIANTS (comma-separated) picks some.
//
//   /work/tools/netns-run BRANCH scripts/with-desktop node bench/voice/history_rows.mjs build/src/quorel [RUNS] [ROWS]
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { waitFor } from "../../tests/e2e/lib/wait.mjs";
import { withHistoryPage } from "./history_file.mjs";

const binary = resolve(process.argv[2]);
const RUNS = Number(process.argv[3] ?? 7);
const ROWS = Number(process.argv[4] ?? 8);
const RECORDS = 10000;
const VARIANTS = (process.env.VARIANTS ?? "nothing,rows,no-has,no-svg,divs,no-fade,system-font,below").split(",");
const load = () => Number(readFileSync("/proc/loadavg", "utf8").split(" ")[0]);

const PROBE = `
  const [variant, count] = arguments;
  const done = arguments[arguments.length - 1];
  const rows = [...document.querySelectorAll('[data-testid="dictation-row"]')];
  const group = document.querySelector('[data-testid="day-group"]');
  const list = group.parentElement;
  const clone = group.cloneNode(true);
  clone.removeAttribute("data-testid");
  const body = clone.querySelector("tbody");
  body.replaceChildren(...(variant.startsWith("nothing") || variant === "idle" || variant === "text" ? [] : rows.slice(0, count).map((r) => { const c = r.cloneNode(true); c.removeAttribute("data-testid"); return c; })));
  const undo = [];
  const timeText = rows[0].querySelector("td p").textContent;
  if (variant === "no-svg") for (const svg of clone.querySelectorAll("svg")) { const box = document.createElement("span"); box.style.cssText = "display:inline-block;width:" + svg.getAttribute("width") + "px;height:" + svg.getAttribute("height") + "px"; svg.replaceWith(box); }
  if (variant === "divs") {
    const swap = (el, tag) => { const d = document.createElement(tag); for (const a of el.attributes) d.setAttribute(a.name, a.value); d.append(...el.childNodes); el.replaceWith(d); return d; };
    const table = clone.querySelector("table");
    for (const tr of [...clone.querySelectorAll("tr")]) { const d = swap(tr, "div"); d.style.display = "flex"; for (const td of [...d.querySelectorAll(":scope > td")]) { const c = swap(td, "div"); c.style.padding = "var(--mantine-spacing-xs) var(--mantine-spacing-xs)"; if (!c.style.width) c.style.flex = "1"; } }
    const div = document.createElement("div"); div.append(...clone.querySelector("tbody").childNodes); table.replaceWith(div);
  }
  if (variant === "system-font") clone.style.fontFamily = "sans-serif";
  if (variant === "no-has") for (const sheet of document.styleSheets) { let rules; try { rules = sheet.cssRules; } catch { continue; } for (let i = rules.length - 1; i >= 0; i--) if (rules[i].cssText.includes(":has(")) { const text = rules[i].cssText; sheet.deleteRule(i); undo.push(() => sheet.insertRule(text, i)); } }
  if (variant === "no-fade") { let el = list; while (el && el !== document.body) { if (getComputedStyle(el).opacity !== "1") { const was = el.style.opacity; el.style.opacity = "1"; undo.push(() => { el.style.opacity = was; }); break; } el = el.parentElement; } }
  const card = list.closest("main").firstElementChild;
  if (variant === "no-round") { const was = card.style.cssText; card.style.borderRadius = "0"; card.style.boxShadow = "none"; undo.push(() => { card.style.cssText = was; }); }
  let scroller = list; while (scroller && !/auto|scroll/.test(getComputedStyle(scroller).overflowY)) scroller = scroller.parentElement;
  const restyle = (el, css) => { const was = el.style.cssText; el.style.cssText += css; undo.push(() => { el.style.cssText = was; }); };
  if (variant === "no-scrollbar") restyle(scroller, ";scrollbar-width:none");
  if (variant === "scroller-hidden") restyle(scroller, ";overflow-y:hidden");
  if (variant === "scroller-contain") restyle(scroller, ";contain:strict");
  if (variant === "scroller-layer") restyle(scroller, ";will-change:transform");
  const reserve = document.createElement("div");
  if (variant === "below-reserved" || variant === "grow-reserve") { reserve.style.cssText = "height:3000px;overflow:hidden"; list.insertBefore(reserve, list.lastElementChild); undo.push(() => reserve.remove()); }
  const settle = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50)));
  (async () => {
    await settle();
    document.body.offsetHeight;
    await settle();
    const gaps = [];
    let last = performance.now();
    const tick = setInterval(() => { const now = performance.now(); if (now - last > 8) gaps.push(now - last - 4); last = now; }, 1);
    const start = performance.now();
    if (variant === "idle") {}
    else if (variant === "nothing-abs") { clone.style.cssText = "position:absolute;top:0;left:0;width:10px;height:10px;overflow:hidden"; list.append(clone); }
    else if (variant === "below-reserved") reserve.append(clone);
    else if (variant.startsWith("grow-")) { const target = { "grow-scroller": scroller, "grow-motion": list.parentElement, "grow-list": list, "grow-tbody": group.querySelector("tbody"), "grow-reserve": reserve }[variant]; const d = document.createElement(variant === "grow-tbody" ? "tr" : "div"); d.style.height = "20px"; target.append(d); undo.push(() => d.remove()); }
    else if (variant === "text") { const t = rows[0].querySelector("td p"); t.textContent = t.textContent === "00:00" ? "00:01" : "00:00"; }
    else if (variant === "below" || variant === "nothing-below" || variant.startsWith("scroller-") || variant === "no-scrollbar") list.insertBefore(clone, list.lastElementChild); else list.insertBefore(clone, group);
    document.body.offsetHeight;
    const inserted = performance.now() - start;
    last = performance.now();
    await new Promise((r) => setTimeout(r, 400));
    clearInterval(tick);
    clone.remove();
    if (variant === "text") rows[0].querySelector("td p").textContent = timeText;
    for (const u of undo.reverse()) u();
    await settle();
    done({ inserted, frame: gaps.reduce((a, b) => a + b, 0), longest: Math.max(0, ...gaps), elements: clone.querySelectorAll("*").length });
  })();
`;

await withHistoryPage(binary, RECORDS, async (session) => {
  await waitFor("the page's 50 rows", async () => (await session.execute(`return document.querySelectorAll('[data-testid="dictation-row"]').length;`)) === 50, { timeoutMs: 60000 });
  await new Promise((done) => setTimeout(done, 2000));
  const results = new Map(VARIANTS.map((v) => [v, []]));
  const loads = [];
  for (let i = 0; i < RUNS; i++) {
    loads.push(load());
    for (const variant of VARIANTS) results.get(variant).push(await session.executeAsync(PROBE, variant, ROWS));
  }
  const stat = (runs, key) => {
    const s = runs.map((r) => r[key]).sort((a, b) => a - b);
    return `${s[Math.floor(s.length / 2)].toFixed(0)} (${s[0].toFixed(0)}-${s.at(-1).toFixed(0)})`;
  };
  console.log(`${ROWS} rows cloned into the page, ${RUNS} runs, load ${Math.min(...loads).toFixed(1)}-${Math.max(...loads).toFixed(1)}; medians (min-max), ms`);
  for (const [variant, runs] of results) console.log(`  ${variant.padEnd(12)} ${String(runs[0].elements).padStart(4)} elements: insert ${stat(runs, "inserted")}  frame ${stat(runs, "frame")}  longest ${stat(runs, "longest")}`);
});
process.exit(0);
