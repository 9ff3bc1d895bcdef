// The program's own process under WebDriver: the child of the WebDriver process that runs the
// binary. Tests kill it as a crash or a power cut would (SIGKILL), without WebDriver's help.
import { readFileSync, readdirSync, readlinkSync } from "node:fs";

export function programPid(session, binary) {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === session.driver.pid && readlinkSync(`/proc/${entry}/exe`) === binary) return Number(entry);
    } catch {
      // gone meanwhile
    }
  }
  return null;
}

/** Kills the program at once (no clean-up of any kind) and ends its WebDriver session. */
export async function killProgram(session, binary) {
  const pid = programPid(session, binary);
  if (!pid) throw new Error("the program's process was not found");
  process.kill(pid, "SIGKILL");
  await session.close().catch(() => {});
}
