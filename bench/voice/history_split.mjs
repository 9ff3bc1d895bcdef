// Where the page's time goes in one `get_transcriptions` call of a long history, in the real
// program signed in through the back-end stand-in (under WebKitWebDriver). For each of RUNS calls,
// timed inside the page from the call: the answer's headers (the token's round trip and the
// fetch up to its response), each piece of the body as the page's reader gets it, the decode and
// JSON.parse; and the page thread's gaps over 10 ms (a 1 ms timer), placed on the same clock.
// MODES (comma-separated, default "idle,json,split"): "idle" watches the page's gaps for 600 ms
// without a call (the machine's own floor of them); "reader" times each piece of the body, for a
// bridge that reads it with a stream reader; "split", "json" and "text" replace `response.json()`
// on the page for the call (the bridge reads the body with it).
//
//   /work/tools/netns-run BRANCH scripts/with-desktop node bench/voice/history_split.mjs build/src/quorel [RUNS] [RECORDS]
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { ORGANIZATION, withHistoryPage } from "./history_file.mjs";

const binary = resolve(process.argv[2]);
const RUNS = Number(process.argv[3] ?? 5);
const RECORDS = Number(process.argv[4] ?? 10000);
const load = () => Number(readFileSync("/proc/loadavg", "utf8").split(" ")[0]);

const SPLIT = `
  const done = arguments[arguments.length - 1];
  const mode = arguments[0];
  const gaps = [];
  let last = performance.now();
  const tick = setInterval(() => { const now = performance.now(); if (now - last > 10) gaps.push([Math.round(last - start), Math.round(now - last)]); last = now; }, 1);
  const start = performance.now();
  const t = {};
  const original = Response.prototype.json;
  if (mode === "split") {
    Response.prototype.json = async function () {
      t.headers = performance.now() - start;
      const reader = this.body.getReader();
      const pieces = [];
      let bytes = 0;
      t.pieces = [];
      for (;;) {
        const { value, done: end } = await reader.read();
        if (end) break;
        pieces.push(value); bytes += value.length;
        t.pieces.push(Math.round(performance.now() - start));
      }
      t.bodyRead = performance.now() - start;
      t.bytes = bytes;
      const all = new Uint8Array(bytes); let at = 0;
      for (const p of pieces) { all.set(p, at); at += p.length; }
      const text = new TextDecoder().decode(all);
      t.decoded = performance.now() - start;
      const value = JSON.parse(text);
      t.parsed = performance.now() - start;
      return value;
    };
  } else if (mode === "json") {
    Response.prototype.json = function () { t.headers = performance.now() - start; return original.call(this).then((v) => { t.parsed = performance.now() - start; return v; }); };
  } else if (mode === "text") {
    Response.prototype.json = function () { t.headers = performance.now() - start; return this.text().then((s) => { t.bodyRead = performance.now() - start; const v = JSON.parse(s); t.parsed = performance.now() - start; return v; }); };
  }
  if (mode === "idle") {
    setTimeout(() => { clearInterval(tick); done({ t, gaps, count: 0 }); }, 600);
    return;
  }
  if (mode === "reader") {
    // The bridge reads the body itself: time each piece it gets.
    const read = ReadableStreamDefaultReader.prototype.read;
    t.pieces = []; t.bytes = 0;
    ReadableStreamDefaultReader.prototype.read = function () {
      return read.call(this).then((r) => { if (!r.done) { t.pieces.push(Math.round(performance.now() - start)); t.bytes += r.value.length; } else t.bodyRead = performance.now() - start; return r; });
    };
    setTimeout(() => { ReadableStreamDefaultReader.prototype.read = read; }, 5000);
  }
  window.__QUOREL__.invoke("get_transcriptions", { organizationId: "${ORGANIZATION}" }).then((answer) => {
    t.answered = performance.now() - start;
    Response.prototype.json = original;
    setTimeout(() => { clearInterval(tick); done({ t, gaps, count: Array.isArray(answer) ? answer.length : Object.keys(answer ?? {}).length }); }, 300);
  }, (e) => { Response.prototype.json = original; clearInterval(tick); done({ error: String(e) }); });
`;

await withHistoryPage(binary, RECORDS, async (session) => {
  await new Promise((done) => setTimeout(done, 2000));
  const modes = (process.env.MODES ?? "idle,json,split").split(",");
  for (let i = 0; i < RUNS; i++) {
    for (const mode of modes) {
      const before = load();
      const r = await session.executeAsync(SPLIT, mode);
      const f = (x) => (x === undefined ? "-" : x.toFixed(0));
      const p = r.t.pieces ?? [];
      console.log(`${mode.padEnd(5)} load ${before.toFixed(1)} records ${r.count}: headers ${f(r.t.headers)} body ${f(r.t.bodyRead)} (${p.length} pieces, first ${p[0] ?? "-"} last ${p.at(-1) ?? "-"}, ${r.t.bytes ?? "-"} B) decoded ${f(r.t.decoded)} parsed ${f(r.t.parsed)} answered ${f(r.t.answered)} ms; gaps >10 ms [at, ms]: ${JSON.stringify(r.gaps)}`);
      await new Promise((done) => setTimeout(done, 500));
    }
  }
});
process.exit(0);
