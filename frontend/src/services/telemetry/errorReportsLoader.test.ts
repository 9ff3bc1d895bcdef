import { afterEach, expect, it, vi } from "vitest";
import * as client from "./errorReports";
import { holdEarlyErrors, reportException, startErrorReports } from "./errorReportsLoader";

vi.mock("./errorReports", () => ({ initErrorReports: vi.fn(), reportUncaught: vi.fn(), reportException: vi.fn(), reportRenderError: vi.fn() }));

afterEach(() => vi.clearAllMocks());

function rejection(reason: unknown): Event {
  const event = new Event("unhandledrejection");
  Object.defineProperty(event, "reason", { value: reason });
  return event;
}

it("holds uncaught errors and asked-for reports until the client starts, then hands them over once", async () => {
  holdEarlyErrors();
  const early = new Error("early failure");
  window.dispatchEvent(new ErrorEvent("error", { error: early, message: early.message }));
  window.dispatchEvent(rejection("refused"));
  const logged = new Error("logged failure");
  reportException(logged, { extra: { step: 1 } });
  await new Promise((resolve) => setTimeout(resolve, 0));
  expect(client.initErrorReports).not.toHaveBeenCalled();
  expect(client.reportException).not.toHaveBeenCalled();

  await startErrorReports();
  expect(client.initErrorReports).toHaveBeenCalledTimes(1);
  expect(vi.mocked(client.reportUncaught).mock.calls).toEqual([
    [early, "onerror"],
    ["refused", "onunhandledrejection"],
  ]);
  await vi.waitFor(() => expect(client.reportException).toHaveBeenCalledWith(logged, { extra: { step: 1 } }));

  // From now on the client's own handlers see the page's errors: nothing is held twice. (The
  // page's own listener stands in for the client's, so the test runner takes the error as handled.)
  const handled = (event: ErrorEvent) => event.preventDefault();
  window.addEventListener("error", handled);
  window.dispatchEvent(new ErrorEvent("error", { error: new Error("later"), message: "later" }));
  window.removeEventListener("error", handled);
  await startErrorReports();
  expect(client.initErrorReports).toHaveBeenCalledTimes(1);
  expect(client.reportUncaught).toHaveBeenCalledTimes(2);
});
