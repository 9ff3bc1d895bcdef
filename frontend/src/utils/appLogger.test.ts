import { afterEach, expect, it, vi } from "vitest";
import { appLogger } from "./appLogger";
import { reportException } from "../services/telemetry/errorReportsLoader";

vi.mock("../services/telemetry/errorReportsLoader", () => ({ reportException: vi.fn() }));

afterEach(() => vi.restoreAllMocks());

it("writes the bracketed level and message to the console method of that level", () => {
  const info = vi.spyOn(console, "info").mockImplementation(() => {});
  const debug = vi.spyOn(console, "debug").mockImplementation(() => {});
  appLogger.info("Fetching user info");
  appLogger.debug("state", { a: 1 });
  expect(info).toHaveBeenCalledWith("[INFO] Fetching user info");
  expect(debug).toHaveBeenCalledWith("[DEBUG] state", { a: 1 });
  expect(reportException).not.toHaveBeenCalled();
});

it("reports a new error with the log message when the data is a plain object, and the error itself otherwise", () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  appLogger.error("Failed to load settings", { orgId: "o1" });
  const [reported, context] = vi.mocked(reportException).mock.calls[0];
  expect(reported).toBeInstanceOf(Error);
  expect((reported as Error).message).toBe("Failed to load settings");
  expect(context).toEqual({ extra: { data: { orgId: "o1" } } });

  const cause = new TypeError("bad");
  appLogger.error("Request failed", cause);
  expect(vi.mocked(reportException).mock.calls[1][0]).toBe(cause);
});
