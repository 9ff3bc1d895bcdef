// The OAuth 2.0 authorization server of the stand-in: authorization code with PKCE (S256 only)
// and refresh tokens, as RFC 6749 and RFC 7636 describe them.
import { createHash, randomBytes } from "node:crypto";

export const REDIRECT_URIS = ["quorel://auth-redirect"];

const token = (prefix) => `${prefix}_${randomBytes(24).toString("base64url")}`;

export function s256(verifier) {
  return createHash("sha256").update(verifier, "ascii").digest("base64url");
}

// RFC 7636, section 4.1: 43 to 128 characters of the unreserved set.
const VERIFIER = /^[A-Za-z0-9\-._~]{43,128}$/;

function oauthError(status, error, description) {
  return { status, body: description ? { error, error_description: description } : { error } };
}

function redirectTo(uri, params) {
  const target = `${uri}?${new URLSearchParams(params)}`;
  const escaped = target.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");
  return {
    status: 302,
    headers: { location: target, "content-type": "text/html; charset=utf-8" },
    raw: `<!doctype html><title>Quorel sign-in</title><p>Signed in. <a href="${escaped}">Return to Quorel</a></p>`,
  };
}

function page(status, message) {
  return { status, headers: { "content-type": "text/html; charset=utf-8" }, raw: `<!doctype html><title>Quorel sign-in</title><p>${message}</p>` };
}

/** The authorization server's state: codes handed out and tokens alive. */
export class AuthServer {
  /** @param {() => ReturnType<typeof import("./fixtures.mjs").defaultConfig>} config */
  constructor(config) {
    this.config = config;
    /** @type {Map<string, {challenge: string, redirectUri: string, clientId: string, userId: string, expiresAt: number, used: boolean, issued: string[]}>} */
    this.codes = new Map();
    /** @type {Map<string, {userId: string, expiresAt: number}>} */
    this.accessTokens = new Map();
    /** @type {Map<string, {userId: string}>} */
    this.refreshTokens = new Map();
  }

  /** GET /o/authorize/: signs in the configured user and redirects with a code and the state. */
  authorize(query) {
    const cfg = this.config();
    // Errors about the client or the redirect URI are shown, never redirected (RFC 6749 4.1.2.1).
    if (query.client_id !== cfg.clientId) return page(400, "Unknown client.");
    if (!REDIRECT_URIS.includes(query.redirect_uri)) return page(400, "Redirect URI not registered.");
    const back = (params) => redirectTo(query.redirect_uri, query.state !== undefined ? { ...params, state: query.state } : params);
    if (query.response_type !== "code") return back({ error: "unsupported_response_type" });
    if (!query.code_challenge || query.code_challenge_method !== "S256") {
      return back({ error: "invalid_request", error_description: "PKCE with S256 is required" });
    }
    if (cfg.authorizeError) return back({ error: cfg.authorizeError });
    const code = token("code");
    this.codes.set(code, {
      challenge: query.code_challenge,
      redirectUri: query.redirect_uri,
      clientId: query.client_id,
      userId: cfg.authorizeAs,
      expiresAt: Date.now() + cfg.codeLifetimeSeconds * 1000,
      used: false,
      issued: [],
    });
    return back({ code });
  }

  /** POST /o/token/ with a form body. */
  token(form, contentType) {
    if (!contentType.includes("application/x-www-form-urlencoded") || typeof form !== "object" || form === null) {
      return oauthError(400, "invalid_request", "form body expected");
    }
    const cfg = this.config();
    if (form.client_id !== cfg.clientId) return oauthError(401, "invalid_client");
    switch (form.grant_type) {
      case "authorization_code":
        return this.#exchange(form);
      case "refresh_token":
        return this.#refresh(form);
      default:
        return oauthError(400, "unsupported_grant_type");
    }
  }

  #exchange(form) {
    const entry = this.codes.get(form.code ?? "");
    if (!entry) return oauthError(400, "invalid_grant", "unknown code");
    if (entry.used) {
      // A code used twice: revoke what it gave (RFC 6749, section 4.1.2).
      for (const t of entry.issued) {
        this.accessTokens.delete(t);
        this.refreshTokens.delete(t);
      }
      return oauthError(400, "invalid_grant", "code already used");
    }
    entry.used = true;
    if (Date.now() > entry.expiresAt) return oauthError(400, "invalid_grant", "code expired");
    if (form.redirect_uri !== entry.redirectUri) return oauthError(400, "invalid_grant", "redirect_uri mismatch");
    if (!VERIFIER.test(form.code_verifier ?? "")) return oauthError(400, "invalid_grant", "malformed code_verifier");
    if (s256(form.code_verifier) !== entry.challenge) return oauthError(400, "invalid_grant", "code_verifier does not match");
    const answer = this.#issue(entry.userId, true);
    entry.issued.push(answer.body.access_token, answer.body.refresh_token);
    return answer;
  }

  #refresh(form) {
    const entry = this.refreshTokens.get(form.refresh_token ?? "");
    if (!entry) return oauthError(400, "invalid_grant", "unknown refresh token");
    const rotate = this.config().rotateRefreshTokens;
    if (rotate) this.refreshTokens.delete(form.refresh_token);
    return this.#issue(entry.userId, rotate);
  }

  #issue(userId, withRefresh) {
    const cfg = this.config();
    const access = token("at");
    this.accessTokens.set(access, { userId, expiresAt: Date.now() + cfg.tokenLifetimeSeconds * 1000 });
    const body = { access_token: access, token_type: "Bearer", scope: "read write" };
    if (cfg.sendExpiresIn) body.expires_in = cfg.tokenLifetimeSeconds;
    if (withRefresh) {
      const refresh = token("rt");
      this.refreshTokens.set(refresh, { userId });
      body.refresh_token = refresh;
    }
    return { status: 200, body };
  }

  /** The user an access token belongs to, or null when it is unknown or expired. */
  userOf(accessToken) {
    const entry = this.accessTokens.get(accessToken);
    if (!entry || Date.now() >= entry.expiresAt) return null;
    return entry.userId;
  }

  /** Test hooks: make every access token expire now, or forget every token. */
  expireAccessTokens() {
    for (const entry of this.accessTokens.values()) entry.expiresAt = 0;
  }

  revokeAll() {
    this.accessTokens.clear();
    this.refreshTokens.clear();
  }
}
