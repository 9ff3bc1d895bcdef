// Shared by the session benchmarks: the program under WebDriver in a private home, CPU and
// wake-ups of a process tree from /proc, the sound server's process, medians.
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";

export const TICKS = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));

function parentOf(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
}

/** `root` and every process below it. */
export function tree(root) {
  const parents = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      parents.set(Number(entry), parentOf(entry));
    } catch {
      // gone meanwhile
    }
  }
  const out = [root];
  for (let i = 0; i < out.length; i++) for (const [pid, ppid] of parents) if (ppid === out[i]) out.push(pid);
  return out;
}

/** Per thread of `pids`: time on a CPU (ns) and times put on a CPU. */
export function schedstat(pids) {
  const threads = new Map();
  for (const pid of pids) {
    let tids = [];
    try {
      tids = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tids) {
      try {
        const [ns, , runs] = readFileSync(`/proc/${pid}/task/${tid}/schedstat`, "utf8").trim().split(" ").map(Number);
        threads.set(tid, { ns, runs });
      } catch {
        // gone meanwhile
      }
    }
  }
  return threads;
}

/** CPU ms per s and wake-ups per s of the threads of the processes `pidsOf()` names, over
 * `seconds`: threads that came or went meanwhile count from their first or to their last look. */
export async function measure(pidsOf, seconds) {
  const a = schedstat(pidsOf());
  const t0 = process.hrtime.bigint();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const b = schedstat(pidsOf());
  const s = Number(process.hrtime.bigint() - t0) / 1e9;
  let ns = 0;
  let runs = 0;
  for (const [tid, end] of b) {
    const start = a.get(tid) ?? { ns: 0, runs: 0 };
    ns += end.ns - start.ns;
    runs += end.runs - start.runs;
  }
  return { cpuMsPerS: ns / 1e6 / s, wakeupsPerS: runs / s };
}

/** The desktop's own sound server: the pulseaudio started with this desktop's configuration (its
 * socket, PULSE_SERVER, lies beside that file), not another private desktop's. */
export function soundServerPid() {
  const socket = (process.env.PULSE_SERVER ?? "").replace(/^unix:/, "");
  const config = socket.replace(/\/pulse\/native$/, "/pulse.pa");
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const args = readFileSync(`/proc/${entry}/cmdline`, "utf8").split("\0");
      if (args[0].endsWith("pulseaudio") && args.includes(`--file=${config}`)) return Number(entry);
    } catch {
      // gone meanwhile
    }
  }
  throw new Error(`no sound server started with ${config}`);
}

/** The program's process: the child of the WebDriver process that runs the binary. */
export function programPid(session, binary) {
  for (const pid of tree(session.driver.pid)) {
    try {
      if (readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0")[0] === binary) return pid;
    } catch {
      // gone meanwhile
    }
  }
  return null;
}

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
export const spread = (values, digits = 1) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `${median(values).toFixed(digits)} (${sorted[0].toFixed(digits)}–${sorted[sorted.length - 1].toFixed(digits)})`;
};
export const load = () => readFileSync("/proc/loadavg", "utf8").split(" ")[0];
