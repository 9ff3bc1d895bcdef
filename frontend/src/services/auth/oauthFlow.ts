// Sign-in in the system browser: authorization code with PKCE, the redirect back through the
// "quorel://auth-redirect" deep link, and the code exchange.
import { emit } from "../../platform/event";
import { openUrl } from "../../platform/opener";
import { appLogger } from "../../utils/appLogger";
import { redactText } from "../../utils/redact";
import { CODE_VERIFIER_KEY, OAUTH_STATE_KEY, authStateStore, clearPendingSignIn } from "./authState";
import { AUTH_ERROR_EVENT, type AuthErrorPayload } from "./events";
import { redactTokenBody } from "./logSafe";
import { OAUTH_REDIRECT_URI, OAUTH_SCOPE, authorizeUrlBase, oauthClientId } from "./oauthSettings";
import { codeChallenge, createCodeVerifier, createOAuthState } from "./pkce";
import { parseJsonObject, postTokenForm } from "./tokenEndpoint";
import { storeTokens } from "./tokens";

export const NO_CODE_VERIFIER_DESCRIPTION = "Authentication session expired. Please try signing in again.";
export const STATE_MISMATCH_DESCRIPTION = "This sign-in response does not belong to the sign-in started here. Please try signing in again.";

const emitAuthError = (payload: AuthErrorPayload) => emit(AUTH_ERROR_EVENT, payload).catch((error) => appLogger.error("Failed to emit auth-error", error));

/** Creates and stores a verifier and a state, then opens the authorize page in the browser. */
export async function startOAuthLogin(): Promise<void> {
  appLogger.info("Starting OAuth login flow");
  const verifier = createCodeVerifier();
  const state = createOAuthState();
  appLogger.info("Generated code verifier", { length: verifier.length });

  const store = await authStateStore();
  await store.set(CODE_VERIFIER_KEY, verifier);
  await store.set(OAUTH_STATE_KEY, state);
  await store.save();
  appLogger.info("Code verifier saved to store");
  const readBack = await store.get<string>(CODE_VERIFIER_KEY);
  appLogger.info("Code verifier storage verification", { stored: Boolean(readBack) });

  const params = new URLSearchParams({
    response_type: "code",
    client_id: oauthClientId(),
    redirect_uri: OAUTH_REDIRECT_URI,
    scope: OAUTH_SCOPE,
    code_challenge: codeChallenge(verifier),
    code_challenge_method: "S256",
    state,
    _t: String(Date.now()),
  });
  const url = `${authorizeUrlBase()}?${params}`;
  appLogger.info("Opening auth URL in browser", url.replace(/([?&]state=)[^&]*/, "$1[redacted]"));
  await openUrl(url);
}

export interface CallbackParams {
  code?: string;
  error?: string;
  errorDescription?: string;
  state?: string;
}

/** Reads the redirect's query; a text that is no URL is read from its first "?". */
export function parseCallbackParams(url: string): CallbackParams {
  let query: URLSearchParams;
  try {
    query = new URL(url).searchParams;
  } catch {
    const at = url.indexOf("?");
    query = new URLSearchParams(at < 0 ? "" : url.slice(at + 1));
  }
  const get = (key: string) => query.get(key) ?? undefined;
  return { code: get("code"), error: get("error"), errorDescription: get("error_description"), state: get("state") };
}

/** Exchanges the code for tokens and stores them. */
export async function exchangeCodeForTokens(code: string, verifier: string): Promise<void> {
  try {
    const response = await postTokenForm({
      grant_type: "authorization_code",
      code,
      redirect_uri: OAUTH_REDIRECT_URI,
      client_id: oauthClientId(),
      code_verifier: verifier,
    });
    appLogger.info("Token response received", { status: response.status });
    const text = await response.text();
    if (!response.ok) {
      appLogger.error("Token exchange failed", { status: response.status, statusText: response.statusText, body: redactTokenBody(text) });
      throw new Error(`Token exchange failed: ${response.status} ${response.statusText}`);
    }
    const body = parseJsonObject(text);
    if (!body) {
      appLogger.error("Failed to parse token response as JSON", redactTokenBody(text));
      throw new Error("Invalid response from authentication server");
    }
    const hasAccess = typeof body.access_token === "string" && body.access_token !== "";
    const hasRefresh = typeof body.refresh_token === "string" && body.refresh_token !== "";
    appLogger.info("Token data received", { hasAccessToken: hasAccess, hasRefreshToken: hasRefresh, expiresIn: body.expires_in });
    if (!hasAccess || !hasRefresh) {
      appLogger.error("Token response missing required fields", { hasAccessToken: hasAccess, hasRefreshToken: hasRefresh });
      throw new Error("Invalid token response: missing required fields");
    }
    await storeTokens({ accessToken: body.access_token as string, refreshToken: body.refresh_token as string, expiresIn: body.expires_in });
    appLogger.info("Successfully exchanged code for tokens and stored them");
  } catch (error) {
    appLogger.error("Token exchange error", error);
    throw error;
  }
}

async function handle(url: string, completeSignIn: () => Promise<void>): Promise<void> {
  appLogger.info("Handling auth callback");
  const store = await authStateStore();
  const verifier = await store.get<string>(CODE_VERIFIER_KEY);
  if (typeof verifier !== "string" || verifier === "") {
    appLogger.info("No code verifier found - callback already handled by another window or app was restarted");
    await emitAuthError({ error: "no_code_verifier", errorDescription: NO_CODE_VERIFIER_DESCRIPTION });
    return;
  }
  appLogger.info("Found code verifier");

  const params = parseCallbackParams(url);
  appLogger.info("Parsed callback params", { code: params.code ? "present" : "missing", error: params.error });

  // The redirect must bring back the state this sign-in was started with; otherwise another
  // program made it up, and the sign-in under way stays open for its own redirect. An error
  // redirect without any state is still shown: it can start no session.
  const expected = await store.get<string>(OAUTH_STATE_KEY);
  const stateRequired = !params.error || params.state !== undefined;
  if (stateRequired && (!expected || params.state !== expected)) {
    appLogger.error("OAuth state mismatch - redirect ignored", { statePresent: params.state !== undefined });
    await emitAuthError({ error: "invalid_state", errorDescription: STATE_MISMATCH_DESCRIPTION });
    return;
  }

  // Consumed before anything else: a second delivery of this redirect finds no verifier.
  await clearPendingSignIn().catch((error) => appLogger.warn("Failed to clear the code verifier", error));

  if (params.error) {
    appLogger.error("OAuth error", { error: params.error, description: params.errorDescription });
    await emitAuthError({ error: params.error, errorDescription: params.errorDescription });
    return;
  }
  if (!params.code) {
    appLogger.error("No authorization code in callback");
    await emitAuthError({ error: "no_code", errorDescription: "No authorization code received" });
    return;
  }
  try {
    await exchangeCodeForTokens(params.code, verifier);
    await completeSignIn();
  } catch (error) {
    appLogger.error("Failed to handle auth callback", error);
    await emitAuthError({ error: "exchange_failed", errorDescription: error instanceof Error && error.message ? error.message : "Unknown error" });
  }
}

// Redirects are handled one after the other, so two deliveries of one redirect never both
// find the verifier.
let queue: Promise<void> = Promise.resolve();

/**
 * Turns a redirect URL into a session (`completeSignIn` fetches the user's information), or
 * emits "auth-error".
 */
export function handleAuthCallback(url: string, completeSignIn: () => Promise<void>): Promise<void> {
  const run = queue.then(() =>
    handle(url, completeSignIn).catch((error) => {
      appLogger.error("Failed to handle auth callback", error instanceof Error ? new Error(redactText(error.message)) : error);
      return emitAuthError({ error: "exchange_failed", errorDescription: error instanceof Error && error.message ? error.message : "Unknown error" });
    }),
  );
  queue = run.then(
    () => undefined,
    () => undefined,
  );
  return run;
}
