// WebKit's remote inspector, spoken from Node, to look inside a real page of the program: its live
// objects (a heap snapshot grouped by class), where its JavaScript spends the CPU (the sampling
// profiler), and its garbage collections over a window.
//
// The program is started with WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:PORT (WebKitGTK then serves
// its inspector over HTTP: "/" lists the inspectable targets, "/socket/CONNECTION/TARGET/TYPE" is
// a WebSocket to one of them). WebKitWebDriver sets WEBKIT_INSPECTOR_SERVER for its own use and the
// HTTP server takes the place of that one, so a program under the driver cannot be inspected this
// way. A page's socket speaks the Target domain: every command is wrapped in
// Target.sendMessageToTarget for the page's target, every answer and event comes back inside
// Target.dispatchMessageFromTarget.
//
//   const page = await PageProbe.open({ port, label: "settings" });
//   const heap = await heapSnapshotSummary(page);            // formatHeap(heap)
//   const [cpu, gc] = await Promise.all([cpuProfile(page, 20_000), garbageCollections(page, 20_000)]);
//   await page.close();
import { connectWebSocket } from "./websocket_client.mjs";

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
// Messages larger than this are read without turning them into strings whole (a heap snapshot
// of a large page can come near V8's longest string).
const BIG_MESSAGE_BYTES = 32 * 1024 * 1024;

/** The inspectable targets the program's inspector server lists: {connection, target, type, name, url}. */
export async function listTargets(port) {
  const response = await fetch(`http://127.0.0.1:${port}/`, { signal: AbortSignal.timeout(10_000) });
  const html = await response.text();
  const targets = [];
  const row = /<div class="targetname">([^]*?)<\/div><div class="targeturl">([^]*?)<\/div>[^]*?\/socket\/(\d+)\/(\d+)\/(\w+)'/g;
  for (const m of html.matchAll(row)) targets.push({ name: m[1], url: m[2], connection: m[3], target: m[4], type: m[5] });
  return targets;
}

// ---- reading a JSON string's contents out of a Buffer, one level of escaping at a time --------

const ESCAPES = { 0x22: 0x22, 0x5c: 0x5c, 0x2f: 0x2f, 0x62: 0x08, 0x66: 0x0c, 0x6e: 0x0a, 0x72: 0x0d, 0x74: 0x09 };

/** The contents of the JSON string starting at `buf[start]` (just after its opening quote), unescaped. */
function unescapeJsonString(buf, start) {
  const out = Buffer.allocUnsafe(buf.length - start);
  let o = 0;
  let i = start;
  for (;;) {
    if (i >= buf.length) throw new Error("a JSON string without its end");
    const c = buf[i];
    if (c === 0x22) break;
    if (c !== 0x5c) {
      out[o++] = c;
      i++;
      continue;
    }
    const e = buf[i + 1];
    if (e === 0x75) {
      let code = parseInt(buf.toString("latin1", i + 2, i + 6), 16);
      i += 6;
      if (code >= 0xd800 && code < 0xdc00 && buf[i] === 0x5c && buf[i + 1] === 0x75) {
        code = 0x10000 + ((code - 0xd800) << 10) + (parseInt(buf.toString("latin1", i + 2, i + 6), 16) - 0xdc00);
        i += 6;
      }
      o += out.write(String.fromCodePoint(code), o, "utf8");
      continue;
    }
    if (!(e in ESCAPES)) throw new Error(`a bad escape \\${String.fromCharCode(e)} in a JSON string`);
    out[o++] = ESCAPES[e];
    i += 2;
  }
  return out.subarray(0, o);
}

/** The value of the string field `"name":"…"` of a JSON text held in `buf`, unescaped, as a Buffer. */
function stringField(buf, name) {
  const at = buf.indexOf(`"${name}":"`);
  return at < 0 ? null : unescapeJsonString(buf, at + name.length + 4);
}

/**
 * Live objects by class from a JSC heap snapshot held in `buf` (its JSON text): nodes are
 * [id, size, classNameIndex, flags] in a row; only the sizes and class names are read, number by
 * number, so the snapshot is never parsed whole.
 */
export function summarizeSnapshot(buf) {
  const nodesAt = buf.indexOf('"nodes":[');
  const namesAt = buf.indexOf('"nodeClassNames":[');
  if (nodesAt < 0 || namesAt < 0) throw new Error("the heap snapshot has no nodes or no class names");
  // Class names: a short array of strings; find its end outside strings and parse it alone.
  let end = namesAt + 17;
  for (let inString = false; ; end++) {
    const c = buf[end];
    if (inString) {
      if (c === 0x5c) end++;
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) inString = true;
    else if (c === 0x5d) break;
  }
  const names = JSON.parse(buf.toString("utf8", namesAt + 17, end + 1));
  const counts = new Float64Array(names.length);
  const sizes = new Float64Array(names.length);
  let field = 0;
  let size = 0;
  let value = 0;
  let inNumber = false;
  let objects = 0;
  let bytes = 0;
  for (let i = nodesAt + 9; ; i++) {
    const c = buf[i];
    if (c >= 0x30 && c <= 0x39) {
      value = value * 10 + (c - 0x30);
      inNumber = true;
      continue;
    }
    if (inNumber) {
      if (field === 1) size = value;
      else if (field === 2) {
        counts[value] += 1;
        sizes[value] += size;
        objects += 1;
        bytes += size;
      }
      field = (field + 1) % 4;
      value = 0;
      inNumber = false;
    }
    if (c === 0x5d) break;
  }
  const classes = names.map((name, i) => ({ name, count: counts[i], size: sizes[i] })).filter((c) => c.count > 0);
  classes.sort((a, b) => b.size - a.size);
  return { objects, bytes, classes };
}

/**
 * One message of a page's socket: {outer, inner}, inner being the page's own message when the
 * outer one carries it (Target.dispatchMessageFromTarget). A message of `big` bytes or more is read
 * as bytes: the page's message is taken out of its envelope unescaped, and a heap snapshot in it
 * is summarized where it lies (the answer then holds `snapshotSummary` instead of the snapshot).
 */
export function readMessage(buf, big = BIG_MESSAGE_BYTES) {
  if (buf.length < big) {
    const outer = JSON.parse(buf.toString("utf8"));
    return { outer, inner: outer.method === "Target.dispatchMessageFromTarget" ? JSON.parse(outer.params.message) : null };
  }
  // Only a page's answers get this big.
  const message = stringField(buf, "message");
  if (!message) throw new Error(`a message of ${buf.length} bytes that carries no page message`);
  const snapshot = stringField(message, "snapshotData");
  let inner;
  if (snapshot) {
    const id = /"id":(\d+)/.exec(message.toString("latin1", 0, 200))?.[1] ?? /"id":(\d+)/.exec(message.toString("latin1", Math.max(0, message.length - 200)))?.[1];
    inner = { id: Number(id), result: { snapshotSummary: summarizeSnapshot(snapshot) } };
  } else inner = JSON.parse(message.toString("utf8"));
  return { outer: { method: "Target.dispatchMessageFromTarget" }, inner };
}

/** One inspector connection to one page of the program. */
export class PageProbe {
  #socket;
  #nextId = 1;
  #outerId = 1;
  #pending = new Map();
  #listeners = new Map();
  #targetId = null;
  #targetReady;
  #closed = false;

  constructor(socket) {
    this.#socket = socket;
    let ready;
    this.#targetReady = new Promise((resolve) => (ready = resolve));
    socket.on("message", (buf) => this.#receive(buf, ready));
    socket.on("close", ({ code }) => {
      this.#closed = true;
      for (const { reject } of this.#pending.values()) reject(new Error(`the inspector connection closed (${code})`));
      this.#pending.clear();
    });
    socket.on("error", () => {});
    socket.start();
  }

  /**
   * Connects to the page of the program whose bridge carries `label` ("settings"), waiting up to
   * `timeoutMs` for the inspector server and the page to be there.
   */
  static async open({ port, label, timeoutMs = 60_000 }) {
    const deadline = Date.now() + timeoutMs;
    let last = "no answer from the inspector server";
    while (Date.now() < deadline) {
      try {
        const pages = (await listTargets(port)).filter((t) => t.type === "WebPage");
        if (!pages.length) last = "the inspector server lists no page";
        for (const page of pages) {
          const inspector = await PageProbe.connect(port, page);
          const found = await inspector.evaluate("window.__QUOREL__ ? window.__QUOREL__.label : null").catch(() => null);
          if (found === label) {
            // The page's inspector clock (the times of timeline records and collections) runs
            // once the Page domain is on; without it every time reads 0.
            await inspector.send("Page.enable");
            return inspector;
          }
          last = `pages seen: ${pages.map((p) => p.url).join(", ")}`;
          inspector.close();
        }
      } catch (error) {
        last = error.message;
      }
      await sleep(500);
    }
    throw new Error(`no inspectable page "${label}" within ${timeoutMs} ms (${last})`);
  }

  static async connect(port, { connection, target, type }) {
    const socket = await connectWebSocket(`ws://127.0.0.1:${port}/socket/${connection}/${target}/${type}`);
    const inspector = new PageProbe(socket);
    await Promise.race([inspector.#targetReady, sleep(15_000).then(() => Promise.reject(new Error("the page announced no target within 15 s")))]);
    return inspector;
  }

  get isOpen() {
    return !this.#closed;
  }

  #receive(buf, ready) {
    const { outer, inner } = readMessage(buf);
    if (outer.method === "Target.targetCreated") {
      const info = outer.params.targetInfo;
      if (info.type === "page" && !info.isProvisional && !this.#targetId) {
        this.#targetId = info.targetId;
        ready();
      }
      return;
    }
    if (outer.method === "Target.didCommitProvisionalTarget") {
      this.#targetId = outer.params.newTargetId;
      return;
    }
    if (outer.id !== undefined) {
      // The envelope's own answer: only a failure matters.
      if (outer.error) this.#settle(outer.id, outer, true);
      return;
    }
    if (!inner) return;
    if (inner.id !== undefined) return this.#settle(inner.id, inner, false);
    for (const listener of this.#listeners.get(inner.method) ?? []) listener(inner.params);
  }

  #settle(id, message, outer) {
    const key = outer ? `outer:${id}` : id;
    const pending = this.#pending.get(key);
    if (!pending) return;
    this.#pending.delete(pending.id);
    this.#pending.delete(pending.outerKey);
    if (message.error) pending.reject(new Error(`${pending.method}: ${message.error.message ?? JSON.stringify(message.error)}`));
    else pending.resolve(message.result);
  }

  /** Sends one command to the page; resolves its result. */
  send(method, params = {}, { timeoutMs = 120_000 } = {}) {
    if (this.#closed) return Promise.reject(new Error(`${method}: the inspector connection is closed`));
    const id = this.#nextId++;
    const outerId = this.#outerId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.#pending.delete(id);
        this.#pending.delete(`outer:${outerId}`);
        reject(new Error(`${method}: no answer within ${timeoutMs} ms`));
      }, timeoutMs);
      const entry = {
        id,
        outerKey: `outer:${outerId}`,
        method,
        resolve: (v) => (clearTimeout(timer), resolve(v)),
        reject: (e) => (clearTimeout(timer), reject(e)),
      };
      this.#pending.set(id, entry);
      this.#pending.set(entry.outerKey, entry);
      const message = JSON.stringify({ id, method, params });
      this.#socket.sendText(JSON.stringify({ id: outerId, method: "Target.sendMessageToTarget", params: { targetId: this.#targetId, message } }));
    });
  }

  /** Calls `listener(params)` for every event `method` of the page until the answer is called. */
  on(method, listener) {
    if (!this.#listeners.has(method)) this.#listeners.set(method, new Set());
    this.#listeners.get(method).add(listener);
    return () => this.#listeners.get(method).delete(listener);
  }

  /** The value of an expression in the page (a promise is awaited), as a user gesture would run it. */
  async evaluate(expression, { timeoutMs } = {}) {
    const answer = await this.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true, emulateUserGesture: true }, { timeoutMs });
    if (answer.wasThrown) throw new Error(`in the page: ${answer.result?.description ?? JSON.stringify(answer.result)}`);
    return answer.result?.value;
  }

  /** As WebDriver's execute: `script` is a function body that reads `arguments` and returns a value. */
  execute(script, ...args) {
    return this.evaluate(`(function () { ${script}\n}).apply(null, ${JSON.stringify(args)})`);
  }

  /** Calls a command through the page's bridge: {ok: value} or {err: value}. */
  invoke(cmd, payload = {}) {
    return this.evaluate(`window.__QUOREL__.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(payload)}).then((ok) => ({ ok: ok === undefined ? null : ok }), (err) => ({ err }))`);
  }

  close() {
    if (this.#closed) return;
    this.#closed = true;
    this.#socket.close();
  }
}

// ---- what the page holds, where its CPU goes, what it collects ----------------------------

/** Live objects (after the full collection a snapshot makes) by class: count and self size. */
export async function heapSnapshotSummary(page, { top = 20 } = {}) {
  const started = performance.now();
  const answer = await page.send("Heap.snapshot", {}, { timeoutMs: 600_000 });
  // A small snapshot comes as a string in the answer; a large one was read out of the bytes.
  const summary = answer.snapshotSummary ?? summarizeSnapshot(Buffer.from(answer.snapshotData, "utf8"));
  return { ...summary, top: summary.classes.slice(0, top), ms: performance.now() - started };
}

/**
 * The sampling profiler over `ms`: self and total samples per function (name, url:line:column),
 * the busiest by self samples first, and the time the page's scripts ran (the profiler's script
 * events: API calls, microtasks, the rest).
 */
export async function cpuProfile(page, ms, { top = 25 } = {}) {
  const scripts = { API: 0, Microtask: 0, Other: 0 };
  const off = page.on("ScriptProfiler.trackingUpdate", ({ event }) => (scripts[event.type] = (scripts[event.type] ?? 0) + (event.endTime - event.startTime) * 1000));
  let complete;
  const done = new Promise((resolve) => (complete = page.on("ScriptProfiler.trackingComplete", resolve)));
  await page.send("ScriptProfiler.startTracking", { includeSamples: true });
  await sleep(ms);
  await page.send("ScriptProfiler.stopTracking");
  const result = await Promise.race([done, sleep(300_000).then(() => Promise.reject(new Error("the profile never completed")))]);
  off();
  complete();
  const traces = result.samples?.stackTraces ?? [];
  const rows = new Map();
  let withFrames = 0;
  for (const trace of traces) {
    const frames = trace.stackFrames ?? [];
    if (!frames.length) continue;
    withFrames++;
    const seen = new Set();
    frames.forEach((frame, i) => {
      const key = `${frame.name || "(anonymous)"} ${frame.url || "(native)"}:${frame.line ?? 0}:${frame.column ?? 0}`;
      let row = rows.get(key);
      if (!row) rows.set(key, (row = { name: frame.name || "(anonymous)", url: frame.url || "", line: frame.line ?? 0, column: frame.column ?? 0, self: 0, total: 0 }));
      if (i === 0) row.self++;
      if (!seen.has(key)) row.total++, seen.add(key);
    });
  }
  const functions = [...rows.values()].sort((a, b) => b.self - a.self || b.total - a.total);
  return { ms, samples: traces.length, withFrames, scriptMs: scripts, top: functions.slice(0, top), byTotal: [...functions].sort((a, b) => b.total - a.total).slice(0, top) };
}

/**
 * Garbage collections over `ms`: how many of each kind and the time they took; and, where the
 * page's memory tracking is available, the JavaScript heap's size every half second, from which
 * the bytes collected (the heap's falls) and allocated (its rises) are summed.
 */
export async function garbageCollections(page, ms) {
  const collections = [];
  const heap = [];
  const offGc = page.on("Heap.garbageCollected", ({ collection }) => collections.push(collection));
  const offMemory = page.on("Memory.trackingUpdate", ({ event }) => {
    const js = event.categories?.find((c) => c.type === "javascript");
    if (js) heap.push({ at: event.timestamp, size: js.size });
  });
  await page.send("Heap.enable");
  let memory = true;
  await page.send("Memory.enable").catch(() => (memory = false));
  if (memory) await page.send("Memory.startTracking").catch(() => (memory = false));
  await sleep(ms);
  if (memory) await page.send("Memory.stopTracking").catch(() => {});
  await page.send("Heap.disable").catch(() => {});
  if (memory) await page.send("Memory.disable").catch(() => {});
  offGc();
  offMemory();
  const kinds = {};
  let gcMs = 0;
  for (const c of collections) {
    kinds[c.type] = (kinds[c.type] ?? 0) + 1;
    gcMs += (c.endTime - c.startTime) * 1000;
  }
  let collected = 0;
  let allocated = 0;
  for (let i = 1; i < heap.length; i++) {
    const step = heap[i].size - heap[i - 1].size;
    if (step < 0) collected -= step;
    else allocated += step;
  }
  return {
    ms,
    count: collections.length,
    kinds,
    gcMs,
    collections,
    heap: heap.length > 1 ? { first: heap[0].size, last: heap.at(-1).size, min: Math.min(...heap.map((h) => h.size)), max: Math.max(...heap.map((h) => h.size)), collected, allocated, samples: heap.length } : null,
  };
}

/**
 * The page's timeline over `ms`: `visit` gets every top-level record (its children inside it) as
 * it comes. The instrumentation costs the page too.
 */
export async function timeline(page, ms, visit) {
  const off = page.on("Timeline.eventRecorded", ({ record }) => visit(record));
  await page.send("Timeline.enable");
  await page.send("Timeline.start", { maxCallStackDepth: 0 });
  await sleep(ms);
  await page.send("Timeline.stop").catch(() => {});
  await page.send("Timeline.disable").catch(() => {});
  // Records of the last moments arrive just after the stop.
  await sleep(500);
  off();
}

// A free loopback port, for the inspector server the program is started with.
export { freePort } from "../../tests/e2e/lib/webdriver.mjs";

/**
 * Where the page's thread spent `ms` by kind of work, from the timeline's records (Layout,
 * Paint, RecalculateStyles, EventDispatch, TimerFire, FunctionCall, RenderingFrame, …): each
 * record's own time, its children's taken out. Its instrumentation costs the page too: take it
 * apart from the profile.
 */
export async function mainThreadTime(page, ms) {
  const kinds = new Map();
  let records = 0;
  const span = (r) => (typeof r.startTime === "number" && typeof r.endTime === "number" ? (r.endTime - r.startTime) * 1000 : 0);
  const visit = (record) => {
    records++;
    let own = span(record);
    for (const child of record.children ?? []) {
      own -= span(child);
      visit(child);
    }
    const row = kinds.get(record.type) ?? { type: record.type, ms: 0, count: 0 };
    row.ms += Math.max(0, own);
    row.count++;
    kinds.set(record.type, row);
  };
  await timeline(page, ms, visit);
  const rows = [...kinds.values()].sort((a, b) => b.ms - a.ms);
  return { ms, records, kinds: rows, totalMs: rows.reduce((sum, r) => sum + r.ms, 0) };
}

// ---- printing -------------------------------------------------------------------------------

const mb = (bytes) => (bytes / 1024 / 1024).toFixed(1);

export function formatHeap(summary) {
  const lines = [`  live objects ${summary.objects.toLocaleString("en")} in ${mb(summary.bytes)} MB (self sizes), snapshot taken in ${(summary.ms / 1000).toFixed(1)} s; by class:`];
  for (const c of summary.top) lines.push(`    ${String(c.count.toLocaleString("en")).padStart(11)}  ${mb(c.size).padStart(8)} MB  ${c.name}`);
  return lines.join("\n");
}

/** `source(url, line, column)` may answer a short excerpt of the code there (minified bundles). */
export function formatProfile(profile, { source } = {}) {
  const js = Object.entries(profile.scriptMs)
    .filter(([, v]) => v > 0)
    .map(([k, v]) => `${k} ${Math.round(v)} ms`)
    .join(", ");
  const lines = [`  ${profile.samples} samples (${profile.withFrames} in scripts) over ${(profile.ms / 1000).toFixed(0)} s${js ? `; scripts ran: ${js}` : ""}`, "    self  total  function  where"];
  const row = (f) => {
    const where = f.url ? `${f.url.replace(/^.*\//, "")}:${f.line}:${f.column}` : "(native)";
    const excerpt = source && f.url ? source(f.url, f.line, f.column) : null;
    return `    ${String(f.self).padStart(4)}  ${String(f.total).padStart(5)}  ${f.name}  ${where}${excerpt ? `  «${excerpt}»` : ""}`;
  };
  for (const f of profile.top) lines.push(row(f));
  lines.push("  by total samples (the function or what it called):");
  for (const f of profile.byTotal.slice(0, 12)) lines.push(row(f));
  return lines.join("\n");
}

export function formatCollections(gc) {
  const perMinute = 60_000 / gc.ms;
  const kinds = Object.entries(gc.kinds)
    .map(([k, v]) => `${v} ${k}`)
    .join(", ");
  const lines = [`  ${gc.count} collections in ${(gc.ms / 1000).toFixed(0)} s (${kinds || "none"}), ${Math.round(gc.gcMs)} ms collecting; ${(gc.count * perMinute).toFixed(1)} a minute`];
  if (gc.heap)
    lines.push(
      `  JavaScript heap ${mb(gc.heap.first)} → ${mb(gc.heap.last)} MB (min ${mb(gc.heap.min)}, max ${mb(gc.heap.max)}, ${gc.heap.samples} readings); ` +
        `collected ${mb(gc.heap.collected)} MB, allocated ${mb(gc.heap.allocated)} MB: garbage ≈ ${mb(gc.heap.collected * perMinute)} MB a minute`,
    );
  else lines.push("  (the page's memory tracking is not available: no bytes collected)");
  return lines.join("\n");
}

export function formatMainThread(timeline) {
  const rows = timeline.kinds.filter((k) => k.ms >= 1).map((k) => `${k.type} ${Math.round(k.ms)} ms (${k.count})`);
  return `  ${Math.round(timeline.totalMs)} ms recorded on the page's thread in ${(timeline.ms / 1000).toFixed(0)} s (${timeline.records} records), by kind, own time: ${rows.join(", ") || "none"}`;
}
