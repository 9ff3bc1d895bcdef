// What a "quorel:" URL does: the sign-in redirect completes a sign-in; other URLs are ignored.
import { handleAuthCallback } from "./oauthFlow";
import { fetchUserInfo, type SessionStore } from "./session";

export const AUTH_REDIRECT_PREFIX = "quorel://auth-redirect";

export function createDeepLinkHandler(store: SessionStore): (url: string) => Promise<void> {
  return async (url) => {
    if (url.startsWith(AUTH_REDIRECT_PREFIX)) await handleAuthCallback(url, () => fetchUserInfo(store));
  };
}
