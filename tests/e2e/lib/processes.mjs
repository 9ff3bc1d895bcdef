// Programs started in a process group of their own, so that stopping one also stops the
// processes it started (WebKit's web and network processes) and nothing is left writing into a
// test's folders afterwards.
import { spawn } from "node:child_process";
import { waitFor } from "./wait.mjs";

function groupAlive(pgid) {
  try {
    process.kill(-pgid, 0);
    return true;
  } catch {
    return false;
  }
}

// Groups still running: a test file stopped by the runner (a time-out sends SIGTERM) must not
// leave a program behind holding the single-instance lock, the fixed ports or a window.
const running = new Set();

function killRunning() {
  for (const pid of running) {
    try {
      process.kill(-pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
  running.clear();
}

process.once("exit", killRunning);
for (const signal of ["SIGTERM", "SIGINT"]) {
  process.once(signal, () => {
    killRunning();
    process.exit(128 + (signal === "SIGTERM" ? 15 : 2));
  });
}

export function startGroup(command, args, options) {
  const child = spawn(command, args, { ...options, detached: true });
  running.add(child.pid);
  child.exited = new Promise((resolve) => child.once("exit", resolve));
  return child;
}

// Sends `signal` to the whole group and waits until every process of it has ended.
export async function stopGroup(child, signal = "SIGTERM") {
  if (!child?.pid) return;
  running.delete(child.pid);
  try {
    process.kill(-child.pid, signal);
  } catch {
    // the group is already gone
  }
  try {
    await waitFor("the process group to end", () => !groupAlive(child.pid), { timeoutMs: 10000 });
  } catch {
    process.kill(-child.pid, "SIGKILL");
    await waitFor("the process group to end after SIGKILL", () => !groupAlive(child.pid), { timeoutMs: 10000 });
  }
}
