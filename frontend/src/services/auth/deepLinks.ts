// What a "quorel:" URL does: the sign-in redirect completes a sign-in; other URLs are ignored.
import { initAutostart } from "../settings/autostart";
import { handleAuthCallback } from "./oauthFlow";
import { fetchUserInfo, type SessionStore } from "./session";

export const AUTH_REDIRECT_PREFIX = "quorel://auth-redirect";

export function createDeepLinkHandler(store: SessionStore): (url: string) => Promise<void> {
  return async (url) => {
    if (!url.startsWith(AUTH_REDIRECT_PREFIX)) return;
    await handleAuthCallback(url, async () => {
      await fetchUserInfo(store);
      // Start-up before the first sign-in had no organization settings to follow; now that the
      // selected organization's exist, the login item follows them (on when nothing is stored),
      // as it will at every later start.
      await initAutostart();
    });
  };
}
