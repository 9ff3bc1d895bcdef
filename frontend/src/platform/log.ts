// The log facility: one record in the native log file.
import { invoke } from "./bridge";

export type LogLevel = "trace" | "debug" | "info" | "warn" | "error";

export function writeLog(level: LogLevel, message: string, location: string | null = null): Promise<void> {
  return invoke<null>("plugin:log|log", { level, message, location }).then(() => undefined);
}
