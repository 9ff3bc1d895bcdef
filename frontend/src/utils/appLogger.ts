// The front end's levelled logger: "[LEVEL] message" on the console (and so in the native log);
// the error level also files an error report.
import { reportException } from "../services/telemetry/errorReportsLoader";

type Level = "debug" | "info" | "warn" | "error";

function write(level: Level, message: string, data?: unknown): void {
  const line = `[${level.toUpperCase()}] ${message}`;
  if (data === undefined) console[level](line);
  else console[level](line, data);
}

export const appLogger = {
  debug: (message: string, data?: unknown) => write("debug", message, data),
  info: (message: string, data?: unknown) => write("info", message, data),
  warn: (message: string, data?: unknown) => write("warn", message, data),
  error: (message: string, data?: unknown) => {
    write("error", message, data);
    reportException(data instanceof Error ? data : new Error(message), { extra: { data } });
  },
};
