// The log facility: one record in the native log file.
import { invokeSoon } from "./bridge";

export type LogLevel = "trace" | "debug" | "info" | "warn" | "error";

/** Sent with the task's other log lines and breadcrumbs, in order (see `invokeSoon`). */
export function writeLog(level: LogLevel, message: string, location: string | null = null): Promise<void> {
  return invokeSoon<null>("plugin:log|log", { level, message, location }).then(() => undefined);
}
