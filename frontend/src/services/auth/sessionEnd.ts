// Which failed answers end the session, decided here alone: a 401 from the back end. Any other
// failure (the network down, a 5xx, a token refresh that could not get through) leaves the
// session and its tokens as they are; the caller says that its request failed.
//
// The request layer reports rejected answers here and the session layer, which owns the logout,
// installs how a session ends; so the request layer never reaches back into the store's modules.
import type { Dispatch, UnknownAction } from "@reduxjs/toolkit";

export const UNAUTHORIZED = 401;

/** Whether an answer's status ends the session. */
export const endsSession = (status: unknown): boolean => status === UNAUTHORIZED;

type SessionEnder = (dispatch: Dispatch<UnknownAction>) => Promise<void>;
let ender: SessionEnder | null = null;

/** Installs how a session ends (the session layer does, once per page). */
export function setSessionEnder(next: SessionEnder): void {
  ender = next;
}

/**
 * Tells of a failed answer of the back end for the window of `dispatch`. When its status ends the
 * session, the session is ended before this settles; answers whether it was.
 */
export async function reportRejectedAnswer(status: unknown, dispatch: Dispatch<UnknownAction>): Promise<boolean> {
  if (!endsSession(status)) return false;
  if (!ender) {
    console.error("[session] A 401 answer arrived before the session layer was ready; the session stays");
    return false;
  }
  await ender(dispatch);
  return true;
}
