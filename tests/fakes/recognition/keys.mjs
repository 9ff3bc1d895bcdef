// Temporary recognition keys shared by the two local stand-ins. The back-end stand-in issues a
// key; the recognition stand-in checks it without talking to the back end: the key carries its
// organization, expiry and a nonce, signed with HMAC-SHA256 under a secret both stand-ins read
// from the same setting. A key is good for one session.
//
//   key    = "qtk_" + base64url(JSON {org, exp (ms since the epoch), nonce}) + "." + base64url(mac)
//   mac    = HMAC-SHA256(secret, the base64url text before the dot)
//   secret = $QUOREL_STANDIN_KEY_SECRET, else DEFAULT_KEY_SECRET
import { createHmac, randomBytes, timingSafeEqual } from "node:crypto";

/** The stand-ins' shared secret when the environment sets none (loopback test services only). */
export const DEFAULT_KEY_SECRET = "quorel-local-standins";
export const KEY_TTL_MS = 60_000;
const PREFIX = "qtk_";

export function keySecret(env = process.env) {
  return env.QUOREL_STANDIN_KEY_SECRET || DEFAULT_KEY_SECRET;
}

function mac(secret, body) {
  return createHmac("sha256", secret).update(body).digest("base64url");
}

export function issueKey({ organizationId, secret = keySecret(), ttlMs = KEY_TTL_MS, now = Date.now() }) {
  const body = Buffer.from(JSON.stringify({ org: String(organizationId ?? ""), exp: now + ttlMs, nonce: randomBytes(12).toString("hex") })).toString("base64url");
  return `${PREFIX}${body}.${mac(secret, body)}`;
}

/**
 * Checks one key. Answers {ok: true, organizationId, nonce, exp} or {ok: false, reason}. `used`
 * (a Map nonce → expiry) makes keys single-use: a checked key's nonce is added to it.
 */
export function verifyKey(key, { secret = keySecret(), used, now = Date.now() } = {}) {
  if (typeof key !== "string" || !key.startsWith(PREFIX)) return { ok: false, reason: "malformed key" };
  const [body, signature, extra] = key.slice(PREFIX.length).split(".");
  if (!body || !signature || extra !== undefined) return { ok: false, reason: "malformed key" };
  const expected = Buffer.from(mac(secret, body));
  const given = Buffer.from(signature);
  if (expected.length !== given.length || !timingSafeEqual(expected, given)) return { ok: false, reason: "bad signature" };
  let claims;
  try {
    claims = JSON.parse(Buffer.from(body, "base64url").toString("utf8"));
  } catch {
    return { ok: false, reason: "malformed key" };
  }
  if (typeof claims?.exp !== "number" || typeof claims?.nonce !== "string") return { ok: false, reason: "malformed key" };
  if (claims.exp <= now) return { ok: false, reason: "expired key" };
  if (used) {
    for (const [nonce, exp] of used) if (exp <= now) used.delete(nonce);
    if (used.has(claims.nonce)) return { ok: false, reason: "key already used" };
    used.set(claims.nonce, claims.exp);
  }
  return { ok: true, organizationId: claims.org, nonce: claims.nonce, exp: claims.exp };
}
