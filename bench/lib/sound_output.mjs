// What reaches the headless desktop's speakers: the monitor of the sound server's default output,
// read with parec in 5 ms fragments, as the arrival times of the audible ones.
import { execFileSync, spawn } from "node:child_process";
import { waitFor } from "../../tests/e2e/lib/wait.mjs";

export function listenToOutput() {
  const monitor = `${execFileSync("pactl", ["get-default-sink"], { encoding: "utf8" }).trim()}.monitor`;
  const child = spawn("parec", ["--raw", "--format=s16le", "--channels=1", "--rate=16000", "--latency-msec=5", "-d", monitor], { stdio: ["ignore", "pipe", "ignore"] });
  const loud = [];
  child.stdout.on("data", (chunk) => {
    let peak = 0;
    for (let i = 0; i + 1 < chunk.length; i += 2) peak = Math.max(peak, Math.abs(chunk.readInt16LE(i)));
    if (peak > 500) loud.push(Date.now());
  });
  return {
    /** The wall-clock time of the first audible fragment at or after `t`. */
    firstSoundAfter: (t) => waitFor("sound at the sound server", () => loud.find((at) => at >= t) ?? null, { timeoutMs: 15_000 }),
    /** Resolves once nothing audible has come for 300 ms. */
    silence: () => waitFor("silence at the sound server", () => (loud.length === 0 || Date.now() - loud.at(-1) > 300 ? true : null), { timeoutMs: 10_000 }),
    stop: () => child.kill(),
  };
}
