// "auth-state.json": what a sign-in under way needs when its redirect comes back.
import { load, type Store } from "../../platform/store";

export const AUTH_STATE_FILE = "auth-state.json";
export const CODE_VERIFIER_KEY = "codeVerifier";
/** The OAuth state the sign-in was started with; a redirect carrying another is not ours. */
export const OAUTH_STATE_KEY = "oauthState";

let handle: Promise<Store> | undefined;

/** The file's handle, opened once per page. */
export function authStateStore(): Promise<Store> {
  handle ??= load(AUTH_STATE_FILE).catch((error: unknown) => {
    handle = undefined;
    throw error;
  });
  return handle;
}

/** Forgets the sign-in under way (verifier and state) and saves the file. */
export async function clearPendingSignIn(): Promise<void> {
  const store = await authStateStore();
  await store.delete(CODE_VERIFIER_KEY);
  await store.delete(OAUTH_STATE_KEY);
  await store.save();
}
