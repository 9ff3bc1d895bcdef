// The OAuth tokens in the secure store: shared by every window, refreshed before they expire.
import { emit } from "../../platform/event";
import { appLogger } from "../../utils/appLogger";
import { SecureStoreKey, secureStore } from "../secureStore";
import { clearPendingSignIn } from "./authState";
import { AUTH_TOKENS_UPDATED_EVENT } from "./events";
import { redactTokenBody } from "./logSafe";
import { TOKEN_REFRESH_MARGIN_MS, oauthClientId } from "./oauthSettings";
import { parseJsonObject, postTokenForm } from "./tokenEndpoint";

export interface Tokens {
  accessToken: string;
  refreshToken: string;
  /** Milliseconds since the epoch. */
  expiresAt: number;
}

/** Lifetime assumed when a token answer does not say (expires_in is optional in OAuth). */
export const DEFAULT_TOKEN_LIFETIME_S = 3600;

// Refresh answers that say the refresh token can never be used again.
const SESSION_ENDING_ERRORS = new Set(["invalid_grant", "invalid_request", "unauthorized_client"]);

/** The expiry of a token answered now with this expires_in; never NaN. */
export function expiresAtFrom(expiresIn: unknown, now: number): number {
  const seconds = typeof expiresIn === "number" ? expiresIn : typeof expiresIn === "string" && expiresIn.trim() !== "" ? Number(expiresIn) : NaN;
  if (Number.isFinite(seconds) && seconds > 0) return now + seconds * 1000;
  appLogger.warn("Token answer without a usable expires_in; assuming the default lifetime", { expiresIn: String(expiresIn), seconds: DEFAULT_TOKEN_LIFETIME_S });
  return now + DEFAULT_TOKEN_LIFETIME_S * 1000;
}

function isoTime(ms: number): string {
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? String(ms) : date.toISOString();
}

export async function storeTokens({ accessToken, refreshToken, expiresIn }: { accessToken: string; refreshToken: string; expiresIn: unknown }): Promise<Tokens> {
  const expiresAt = expiresAtFrom(expiresIn, Date.now());
  await secureStore.set(SecureStoreKey.ACCESS_TOKEN, accessToken);
  await secureStore.set(SecureStoreKey.REFRESH_TOKEN, refreshToken);
  await secureStore.set(SecureStoreKey.EXPIRES_AT, String(expiresAt));
  const [access, refresh] = await Promise.all([secureStore.get(SecureStoreKey.ACCESS_TOKEN), secureStore.get(SecureStoreKey.REFRESH_TOKEN)]).catch(() => [null, null]);
  if (!access || !refresh) appLogger.error("Token storage verification failed!", { accessTokenStored: Boolean(access), refreshTokenStored: Boolean(refresh) });
  appLogger.info("Auth tokens stored securely");
  // The other windows learn only that tokens changed; the values stay in the secure store.
  emit(AUTH_TOKENS_UPDATED_EVENT, { expiresAt }).catch(() => {});
  return { accessToken, refreshToken, expiresAt };
}

/** The three token keys, or null when any is missing or empty. */
export async function getStoredTokens(): Promise<Tokens | null> {
  try {
    const [accessToken, refreshToken, expiresAt] = await Promise.all([
      secureStore.get(SecureStoreKey.ACCESS_TOKEN),
      secureStore.get(SecureStoreKey.REFRESH_TOKEN),
      secureStore.get(SecureStoreKey.EXPIRES_AT),
    ]);
    if (!accessToken || !refreshToken || !expiresAt) return null;
    const parsed = Number(expiresAt);
    // An unreadable expiry counts as expired, so the token is refreshed rather than trusted for ever.
    return { accessToken, refreshToken, expiresAt: Number.isFinite(parsed) ? parsed : 0 };
  } catch (error) {
    appLogger.error("Failed to get tokens from secure storage", error);
    return null;
  }
}

/** Removes the tokens and the selected organization, then the sign-in under way. */
export async function clearTokens(): Promise<void> {
  await Promise.all(
    [SecureStoreKey.ACCESS_TOKEN, SecureStoreKey.REFRESH_TOKEN, SecureStoreKey.EXPIRES_AT, SecureStoreKey.SELECTED_ORGANIZATION_ID].map((key) => secureStore.delete(key)),
  );
  await clearPendingSignIn().catch(() => {});
  appLogger.info("Auth tokens and selected organization cleared");
}

async function runRefresh(mayRetry: boolean): Promise<string> {
  const stored = await getStoredTokens();
  if (!stored) throw new Error("No refresh token available");

  let response: Response;
  try {
    response = await postTokenForm({ grant_type: "refresh_token", refresh_token: stored.refreshToken, client_id: oauthClientId() });
  } catch (error) {
    appLogger.error("Token refresh network error", error);
    throw new Error("Failed to refresh token: network error");
  }
  const text = await response.text().catch(() => "");
  const body = parseJsonObject(text);

  if (!response.ok) {
    const oauthError = typeof body?.error === "string" ? body.error : undefined;
    appLogger.error("Token refresh failed", { status: response.status, statusText: response.statusText, error: oauthError, body: redactTokenBody(text) });
    if (response.status === 400 && oauthError && SESSION_ENDING_ERRORS.has(oauthError)) {
      // Another window may have refreshed meanwhile and rotated the refresh token we sent:
      // then the store holds a newer pair and the session goes on.
      const current = await getStoredTokens();
      if (current && current.refreshToken !== stored.refreshToken) {
        if (Date.now() < current.expiresAt - TOKEN_REFRESH_MARGIN_MS) return current.accessToken;
        if (mayRetry) return runRefresh(false);
      } else {
        await clearTokens();
      }
    }
    throw new Error(`Token refresh failed: ${response.status} ${response.statusText}`);
  }

  const accessToken = typeof body?.access_token === "string" ? body.access_token : "";
  if (!accessToken) {
    appLogger.error("Invalid token refresh response", redactTokenBody(text));
    throw new Error("Invalid response from authentication server");
  }
  const refreshToken = typeof body?.refresh_token === "string" && body.refresh_token ? body.refresh_token : stored.refreshToken;
  const next = await storeTokens({ accessToken, refreshToken, expiresIn: body?.expires_in });
  return next.accessToken;
}

// One refresh at a time in this window: callers that find the token due together share it.
let inFlight: Promise<string> | null = null;

/** Exchanges the stored refresh token for new tokens and returns the new access token. */
export function refreshAccessToken(): Promise<string> {
  inFlight ??= runRefresh(true).finally(() => {
    inFlight = null;
  });
  return inFlight;
}

/**
 * The access token, refreshed first when it expires within the margin (the current one when the
 * refresh fails but it has not expired yet); null when there is none.
 */
export async function getValidAccessToken(): Promise<string | null> {
  const tokens = await getStoredTokens();
  if (!tokens) return null;
  if (Date.now() >= tokens.expiresAt - TOKEN_REFRESH_MARGIN_MS) {
    appLogger.info("Token expired or expiring soon, refreshing...", { expiresAt: isoTime(tokens.expiresAt), bufferMinutes: TOKEN_REFRESH_MARGIN_MS / 60000 });
    try {
      return await refreshAccessToken();
    } catch (error) {
      appLogger.error("Failed to refresh token", error);
      // A refresh that could not get through (offline, a 5xx, just after waking) takes nothing
      // away: a token still inside its lifetime serves until the next try.
      const kept = await getStoredTokens();
      return kept && Date.now() < kept.expiresAt ? kept.accessToken : null;
    }
  }
  return tokens.accessToken;
}

/** {Authorization: "Bearer …"} for the calls made outside the request layer, or {}. */
export async function getAuthorizationHeader(): Promise<Record<string, string>> {
  const token = await getValidAccessToken();
  return token ? { Authorization: `Bearer ${token}` } : {};
}
