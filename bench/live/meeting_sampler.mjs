// The per-minute figures of a long live transcription, read from /proc: CPU seconds of the page's
// web process, the program's own process, the sound server, the program's whole tree and the
// floor's tree; PSS (smaps_rollup) of the web process now and at its highest reading of the
// minute, of the program and of the floor's web process. Read every `stepMs` (5 s): a process's
// CPU is its utime + stime (its ended threads included), taken as a difference from its previous
// reading; a process first seen since the last reading counts from its start.
import { execFileSync } from "node:child_process";
import { read, threads, tree } from "../lib/proc.mjs";

const TICKS = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));

/** {comm, ticks (utime + stime), start (its start time, to tell a reused pid)} of `pid`, or null. */
function stat(pid) {
  const text = read(`/proc/${pid}/stat`);
  if (!text) return null;
  const rest = text.slice(text.lastIndexOf(")") + 2).split(" ");
  return { comm: text.slice(text.indexOf("(") + 1, text.lastIndexOf(")")), ticks: Number(rest[11]) + Number(rest[12]), start: rest[19] };
}

/** Proportional set size of `pid` in bytes, or 0 once it has gone. */
export function pss(pid) {
  const match = /^Pss:\s+(\d+) kB/m.exec(read(`/proc/${pid}/smaps_rollup`));
  return match ? Number(match[1]) * 1024 : 0;
}

/** The web process of a tree: the WebKitWebProcess holding most memory (the program's windows share one). */
export function webProcessOf(pids) {
  const web = pids.filter((pid) => stat(pid)?.comm.startsWith("WebKitWebProces"));
  return web.length ? web.reduce((a, b) => (pss(b) > pss(a) ? b : a)) : null;
}

export class MeetingSampler {
  #last = new Map(); // pid → {ticks, start}
  #lastThreads = new Map();
  #roots;
  #excluded = new Map(); // tid → name: threads the measuring added to the page's process
  minute = null;
  webPid = null;

  /**
   * Leaves the threads `tids` out of the web process's and the tree's CPU from now on (each
   * minute shows what was left out): JavaScriptCore's sampling profiler thread, once a profile
   * started it, wakes every millisecond for the rest of the process's life.
   */
  exclude(tids) {
    for (const tid of tids) this.#excluded.set(String(tid), read(`/proc/${this.webPid}/task/${tid}/comm`).trim() || "?");
  }

  get excluded() {
    return [...this.#excluded].map(([tid, name]) => `${name} (${tid})`);
  }

  /** roots(): {program, floor, sound}: the pids to follow now (floor and sound may be null). */
  constructor(roots) {
    this.#roots = roots;
    this.#take(this.#groups());
  }

  #groups() {
    const { program, floor, sound } = this.#roots();
    const programTree = program ? tree(program) : [];
    const floorTree = floor ? tree(floor) : [];
    return { program, sound, programTree, floorTree, web: webProcessOf(programTree), floorWeb: webProcessOf(floorTree) };
  }

  // CPU ticks of `pid` since its last reading, remembering this one.
  #delta(pid, now) {
    const before = this.#last.get(pid);
    const s = now.get(pid);
    if (!s) return 0;
    return before && before.start === s.start ? s.ticks - before.ticks : s.ticks;
  }

  #take(groups) {
    const now = new Map();
    for (const pid of new Set([...groups.programTree, ...groups.floorTree, groups.sound].filter(Boolean))) {
      const s = stat(pid);
      if (s) now.set(pid, s);
    }
    const sum = (pids) => pids.reduce((total, pid) => total + this.#delta(pid, now), 0);
    const ticks = {
      web: groups.web ? sum([groups.web]) : 0,
      program: groups.program ? sum([groups.program]) : 0,
      sound: groups.sound ? sum([groups.sound]) : 0,
      tree: sum(groups.programTree),
      floor: sum(groups.floorTree),
    };
    // Processes not seen now keep their last reading out of the sums from here on.
    for (const [pid, s] of now) this.#last.set(pid, s);
    // Per thread of the program's tree (CPU ns from schedstat), for the busiest of the minute.
    const nowThreads = threads(groups.programTree);
    const byThread = new Map();
    let excludedNs = 0;
    for (const [tid, t] of nowThreads) {
      const before = this.#lastThreads.get(tid);
      const ns = t.cpuNs - (before && before.name === t.name ? before.cpuNs : 0);
      if (this.#excluded.has(tid)) excludedNs += ns;
      else byThread.set(t.name, (byThread.get(t.name) ?? 0) + ns);
    }
    this.#lastThreads = nowThreads;
    return { ticks, byThread, excludedNs };
  }

  /** Starts a minute's figures. */
  begin(number) {
    this.minute = { minute: number, cpu: { web: 0, program: 0, sound: 0, tree: 0, floor: 0 }, excluded: 0, webPss: 0, webPeak: 0, programPss: 0, floorWebPss: 0, floorWebPeak: 0, threads: new Map(), readings: 0, webPid: null, webChanged: false };
  }

  /** One reading, added to the current minute; answers the groups it read (for health checks). */
  sample() {
    const groups = this.#groups();
    const { ticks, byThread, excludedNs } = this.#take(groups);
    const m = this.minute;
    for (const key of Object.keys(ticks)) m.cpu[key] += ticks[key] / TICKS;
    m.cpu.web -= excludedNs / 1e9;
    m.cpu.tree -= excludedNs / 1e9;
    m.excluded += excludedNs / 1e9;
    this.webPid = groups.web;
    for (const [name, ns] of byThread) m.threads.set(name, (m.threads.get(name) ?? 0) + ns);
    if (m.webPid !== null && groups.web !== m.webPid) m.webChanged = true;
    m.webPid = groups.web;
    m.webPss = groups.web ? pss(groups.web) : 0;
    m.webPeak = Math.max(m.webPeak, m.webPss);
    m.programPss = groups.program ? pss(groups.program) : 0;
    m.floorWebPss = groups.floorWeb ? pss(groups.floorWeb) : 0;
    m.floorWebPeak = Math.max(m.floorWebPeak, m.floorWebPss);
    m.readings++;
    return groups;
  }

  /** Ends the minute: its figures, the busiest threads of the program's tree (CPU s) first. */
  end() {
    const m = this.minute;
    this.minute = null;
    const busiest = [...m.threads].filter(([, ns]) => ns > 0).sort((a, b) => b[1] - a[1]).slice(0, 8).map(([name, ns]) => ({ name, cpu: ns / 1e9 }));
    return { ...m, threads: busiest };
  }
}
