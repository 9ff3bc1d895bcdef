// Copies the page's console output into the native log file, so front-end lines sit beside the
// native records. Installed once per page, before the interface renders.
import { writeLog, type LogLevel } from "../platform/log";
import { redactText, sanitize } from "./redact";

const METHODS: Array<[keyof Pick<Console, "log" | "debug" | "info" | "warn" | "error">, LogLevel]> = [
  ["log", "trace"],
  ["debug", "debug"],
  ["info", "info"],
  ["warn", "warn"],
  ["error", "error"],
];

/** One console argument as it appears in the native log: texts as they are, the rest as JSON. */
export function formatLogArg(arg: unknown): string {
  if (typeof arg === "string") return redactText(arg);
  const safe = sanitize(arg);
  if (typeof safe === "string") return safe;
  try {
    return JSON.stringify(safe) ?? String(safe);
  } catch {
    return "[unserialisable]";
  }
}

export function formatLogLine(args: unknown[]): string {
  return args.map(formatLogArg).join(" ");
}

// The calling code's "file:line", read from a stack trace; null when it cannot be told.
function callerLocation(): string | null {
  const stack = new Error().stack;
  if (!stack) return null;
  const frames = stack.split("\n").filter((line) => /:\d+:\d+\)?\s*$/.test(line));
  // Frames: callerLocation, the console replacement, then the code that logged.
  const frame = frames[2];
  const match = frame?.match(/([^/\s(@]+):(\d+):\d+\)?\s*$/);
  return match ? `${match[1]}:${match[2]}` : null;
}

let installed = false;

export function forwardConsole(): void {
  if (installed) return;
  installed = true;
  // Set while a record is being forwarded: anything the forwarding itself prints is not forwarded
  // again, so a failing log facility can never loop.
  let forwarding = false;
  for (const [method, level] of METHODS) {
    const original = console[method].bind(console);
    console[method] = (...args: unknown[]) => {
      original(...args);
      if (forwarding) return;
      forwarding = true;
      try {
        writeLog(level, formatLogLine(args), callerLocation()).catch(() => {});
      } catch {
        // A failed forward is dropped: the console output has already happened.
      } finally {
        forwarding = false;
      }
    };
  }
}
