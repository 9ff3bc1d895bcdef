import { afterEach, expect, it, vi } from "vitest";
import { forceUpdateHandler } from "../app/useStartSequence";
import { setForceUpdateHandler } from "../utils/forceUpdate";
import { makeStore } from "./store";

afterEach(() => {
  vi.restoreAllMocks();
  window.history.replaceState(null, "", "/");
});

const rejected = (status: number | string) => ({
  type: "backEnd/request/rejected",
  payload: { status, data: null },
  meta: { requestStatus: "rejected", rejectedWithValue: true, requestId: "r", aborted: false, condition: false, arg: {} },
  error: { message: "Rejected" },
});

it("a 426 while the page already shows /force-update only logs, even when registered on another path", () => {
  const log = vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  setForceUpdateHandler(forceUpdateHandler);
  window.history.pushState(null, "", "/force-update");
  makeStore().dispatch(rejected(426));
  expect(log).toHaveBeenCalledWith("[API] Already in force update state, do nothing");
  expect(window.location.pathname).toBe("/force-update");
});

it("a network failure marks the app offline only while the machine reports itself offline", () => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  const onLine = vi.spyOn(navigator, "onLine", "get");
  const store = makeStore();
  onLine.mockReturnValue(true);
  store.dispatch(rejected("FETCH_ERROR"));
  expect(store.getState().network.isOnline).toBe(true);
  onLine.mockReturnValue(false);
  store.dispatch(rejected("FETCH_ERROR"));
  expect(store.getState().network.isOnline).toBe(false);
});
