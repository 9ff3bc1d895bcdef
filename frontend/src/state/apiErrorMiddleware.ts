// Watches every failed back-end call of the two request caches: a 426 answer demands a newer
// version; a network failure while the machine reports itself offline marks the app offline.
import { isRejectedWithValue, type Middleware } from "@reduxjs/toolkit";
import { runForceUpdateHandler } from "../utils/forceUpdate";
import { setOnlineStatus } from "./networkStore";

interface FailedCall {
  status?: number | string;
}

export const apiErrorMiddleware: Middleware = (store) => (next) => (action) => {
  if (isRejectedWithValue(action)) {
    const error = action.payload as FailedCall | undefined;
    console.warn("[API] Request failed:", error);
    if (error?.status === 426) {
      console.warn("[API] Received 426, triggering force update");
      runForceUpdateHandler();
    } else if (error?.status === "FETCH_ERROR" && !navigator.onLine) {
      console.warn("[API] Network failure while offline");
      store.dispatch(setOnlineStatus(false));
    }
  }
  return next(action);
};
