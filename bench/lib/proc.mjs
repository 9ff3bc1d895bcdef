// Process trees and their CPU, read from /proc: every thread's time on a CPU and the times it
// was put on one (/proc/<pid>/task/<tid>/schedstat), and the machine's load.
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
export const read = (path) => {
  try {
    return readFileSync(path, "utf8");
  } catch {
    return "";
  }
};

/** The 1-minute load average. */
export const loadAverage = () => Number(read("/proc/loadavg").split(" ")[0]);

/** The processes under `root`, `root` itself left out when `withRoot` is false. */
export function tree(root, withRoot = true) {
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    const stat = read(`/proc/${name}/stat`);
    const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(name));
  }
  const out = [];
  const queue = [root];
  while (queue.length) {
    const pid = queue.shift();
    if (pid !== root || withRoot) out.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return out;
}

/** The sound server of this headless desktop (its configuration lies in the desktop's folder). */
export function soundServer() {
  const folder = process.env.QUOREL_DESKTOP_TMP;
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    const cmdline = read(`/proc/${name}/cmdline`);
    if (cmdline.startsWith("pulseaudio") && folder && cmdline.includes(folder)) return Number(name);
  }
  return null;
}

/** Every thread of `pids`: its name, CPU time (ns) and the times it was put on a CPU. */
export function threads(pids) {
  const out = new Map();
  for (const pid of pids) {
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    const process_ = read(`/proc/${pid}/comm`).trim();
    for (const tid of tasks) {
      const fields = read(`/proc/${pid}/task/${tid}/schedstat`).trim().split(" ");
      if (fields.length >= 3) out.set(tid, { name: `${process_}/${read(`/proc/${pid}/task/${tid}/comm`).trim()}`, cpuNs: Number(fields[0]), wakeups: Number(fields[2]) });
    }
  }
  return out;
}

/**
 * Follows the processes `pids()` gives, reading every 200 ms (a thread that ends keeps what it did
 * up to its last reading); `stop()` answers CPU ms per s, wake-ups per s and the busiest threads.
 */
export function follow(pids) {
  let last = threads(pids());
  const total = new Map();
  const started = performance.now();
  const step = () => {
    const now = threads(pids());
    for (const [tid, t] of now) {
      const before = last.get(tid) ?? { cpuNs: 0, wakeups: 0 };
      const sum = total.get(tid) ?? { name: t.name, cpuNs: 0, wakeups: 0 };
      sum.cpuNs += t.cpuNs - before.cpuNs;
      sum.wakeups += t.wakeups - before.wakeups;
      total.set(tid, sum);
    }
    last = now;
  };
  const timer = setInterval(step, 200);
  return {
    stop() {
      clearInterval(timer);
      step();
      const seconds = (performance.now() - started) / 1000;
      const rows = [...total.values()];
      const cpuNs = rows.reduce((s, r) => s + r.cpuNs, 0);
      const wakeups = rows.reduce((s, r) => s + r.wakeups, 0);
      rows.sort((a, b) => b.cpuNs - a.cpuNs);
      return {
        seconds,
        cpuMsPerSecond: cpuNs / 1e6 / seconds,
        wakeupsPerSecond: wakeups / seconds,
        // Every thread with its CPU ms per s and wake-ups per s, busiest first.
        threads: rows.map((r) => ({ name: r.name, cpuMsPerSecond: r.cpuNs / 1e6 / seconds, wakeupsPerSecond: r.wakeups / seconds })),
        busiest: rows.slice(0, 6).map((r) => `${r.name} ${(r.cpuNs / 1e6 / seconds).toFixed(1)} ms/s ${(r.wakeups / seconds).toFixed(0)}/s`).join("; "),
      };
    },
  };
}

export { sleep };

/** "median M (min-max)" of numbers. */
export function spread(values, digits = 0) {
  const v = [...values].sort((a, b) => a - b);
  return `median ${v[Math.floor(v.length / 2)].toFixed(digits)} (${v[0].toFixed(digits)}-${v.at(-1).toFixed(digits)})`;
}
export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/**
 * The web processes of the program whose private home is `homeRoot` (another program's are told
 * apart by the home in their environment).
 */
export function webProcesses(homeRoot) {
  let pids = [];
  try {
    pids = execFileSync("pgrep", ["-f", "WebKitWebProcess"], { encoding: "utf8" }).split("\n").filter(Boolean);
  } catch {
    return []; // none
  }
  return pids.filter((pid) => read(`/proc/${pid}/environ`).includes(homeRoot));
}

/** Resident memory of `pids` together, in kB (a process that ended counts nothing). */
export const residentKb = (pids) => pids.reduce((kb, pid) => kb + Number(/VmRSS:\s+(\d+)/.exec(read(`/proc/${pid}/status`))?.[1] ?? 0), 0);
