// Ending the session in this window: the shared secure-store keys go, the window's state is
// reset and the sign-in screen shows. Nothing is sent to the back end; settings files, the
// dictation history and recordings stay.
import type { Dispatch, UnknownAction } from "@reduxjs/toolkit";
import { globalApi } from "../../state/api";
import { setAuthStatus } from "../../state/authStore";
import { setSelectedOrganizationId, setUserInfo } from "../../state/userStore";
import { appLogger } from "../../utils/appLogger";
import { resetAnalyticsIdentity } from "../telemetry/analytics";
import { clearSelectedOrganizationId, clearUserId } from "./identity";
import { clearTokens } from "./tokens";

export interface SessionStore {
  dispatch: Dispatch<UnknownAction>;
}

const endHooks = new Set<() => void>();

/** Runs at every logout of this window (the session's long-lived subscriptions end there). */
export function onSessionEnd(hook: () => void): () => void {
  endHooks.add(hook);
  return () => endHooks.delete(hook);
}

/**
 * `deferCacheReset`: the request cache is reset on the next turn of the event loop, so that a
 * request whose 401 answer is running this logout still hands that answer to its caller (a reset
 * aborts the requests in flight).
 */
export async function logout({ dispatch }: SessionStore, { deferCacheReset = false } = {}): Promise<void> {
  try {
    await clearTokens();
  } catch (error) {
    appLogger.error("Failed to clear auth tokens", error);
  }
  await clearSelectedOrganizationId();
  dispatch(setSelectedOrganizationId(null));
  await clearUserId();
  dispatch(setUserInfo(null));
  dispatch(setAuthStatus("unauthenticated"));
  for (const hook of endHooks) hook();
  const reset = () => dispatch(globalApi.util.resetApiState());
  if (deferCacheReset) setTimeout(reset, 0);
  else reset();
  resetAnalyticsIdentity();
  appLogger.info("User logged out, tokens cleared");
}

/** How a rejected answer ends a session: the cache reset waits a turn (see `deferCacheReset`). */
export const endRejectedSession = (dispatch: Dispatch<UnknownAction>) => logout({ dispatch }, { deferCacheReset: true });
