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

export function startGroup(command, args, options) {
  const child = spawn(command, args, { ...options, detached: true });
  child.exited = new Promise((resolve) => child.once("exit", resolve));
  return child;
}

// Sends `signal` to the whole group and waits until every process of it has ended.
export async function stopGroup(child, signal = "SIGTERM") {
  if (!child?.pid) return;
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
