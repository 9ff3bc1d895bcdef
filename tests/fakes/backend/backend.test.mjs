// Checks of the back-end stand-in itself: the parts a fault in which would let a broken client
// pass (PKCE, single-use codes, refresh rotation, token checks) and the knobs tests rely on.
import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import { after, before, beforeEach, describe, it } from "node:test";
import { startBackend } from "./server.mjs";

const REDIRECT = "quorel://auth-redirect";
let backend;
before(async () => {
  backend = await startBackend();
});
after(() => backend.close());
beforeEach(() => {
  backend.reset();
  backend.config.rotateRefreshTokens = true;
  backend.auth.revokeAll();
});

const g = (path) => `${backend.origins.global}${path}`;
const r = (path) => `${backend.origins.regional}${path}`;

function pkce() {
  const verifier = randomBytes(28).toString("hex");
  return { verifier, challenge: createHash("sha256").update(verifier).digest("base64url") };
}

async function authorize(challenge, extra = {}) {
  const query = new URLSearchParams({ response_type: "code", client_id: "MobileApp", redirect_uri: REDIRECT, scope: "read write", code_challenge: challenge, code_challenge_method: "S256", state: "s1", ...extra });
  const res = await fetch(g(`/o/authorize/?${query}`), { redirect: "manual" });
  assert.equal(res.status, 302);
  return new URL(res.headers.get("location"));
}

const tokenRequest = (form) =>
  fetch(g("/o/token/"), { method: "POST", headers: { "content-type": "application/x-www-form-urlencoded" }, body: new URLSearchParams(form) });

async function signIn() {
  const { verifier, challenge } = pkce();
  const code = (await authorize(challenge)).searchParams.get("code");
  const res = await tokenRequest({ grant_type: "authorization_code", code, redirect_uri: REDIRECT, client_id: "MobileApp", code_verifier: verifier });
  assert.equal(res.status, 200);
  return res.json();
}

const userInfo = (token) => fetch(g("/api/v1/user/info"), { headers: { "x-access-token": `Bearer ${token}`, "x-app-version": "1.6.0", "x-os": "linux" } });

describe("authorization code with PKCE", () => {
  it("redirects back with a code and the state, and exchanges the code once", async () => {
    const { verifier, challenge } = pkce();
    const location = await authorize(challenge);
    assert.equal(`${location.protocol}//${location.host}${location.pathname}`, REDIRECT);
    assert.equal(location.searchParams.get("state"), "s1");
    const form = { grant_type: "authorization_code", code: location.searchParams.get("code"), redirect_uri: REDIRECT, client_id: "MobileApp", code_verifier: verifier };
    const first = await (await tokenRequest(form)).json();
    assert.ok(first.access_token && first.refresh_token && first.expires_in > 0);
    assert.equal((await userInfo(first.access_token)).status, 200);

    const second = await tokenRequest(form);
    assert.equal(second.status, 400);
    assert.equal((await second.json()).error, "invalid_grant");
    // A replayed code revokes what it gave.
    assert.equal((await userInfo(first.access_token)).status, 401);
  });

  const refusals = [
    { name: "a verifier that does not match the challenge", change: { code_verifier: randomBytes(28).toString("hex") }, status: 400, error: "invalid_grant" },
    { name: "another redirect URI", change: { redirect_uri: "quorel://elsewhere" }, status: 400, error: "invalid_grant" },
    { name: "another client", change: { client_id: "Other" }, status: 401, error: "invalid_client" },
    { name: "a verifier too short for RFC 7636", change: { code_verifier: "abc" }, status: 400, error: "invalid_grant" },
  ];
  for (const c of refusals) {
    it(`refuses ${c.name}`, async () => {
      const { verifier, challenge } = pkce();
      const code = (await authorize(challenge)).searchParams.get("code");
      const res = await tokenRequest({ grant_type: "authorization_code", code, redirect_uri: REDIRECT, client_id: "MobileApp", code_verifier: verifier, ...c.change });
      assert.equal(res.status, c.status);
      assert.equal((await res.json()).error, c.error);
    });
  }

  it("sends a configured OAuth error back with the state and no code", async () => {
    backend.config.authorizeError = "access_denied";
    try {
      const location = await authorize(pkce().challenge);
      assert.deepEqual(Object.fromEntries(location.searchParams), { error: "access_denied", state: "s1" });
    } finally {
      backend.config.authorizeError = null;
    }
  });
});

describe("refresh", () => {
  it("rotates the refresh token and retires the old one", async () => {
    const tokens = await signIn();
    const res = await tokenRequest({ grant_type: "refresh_token", refresh_token: tokens.refresh_token, client_id: "MobileApp" });
    const fresh = await res.json();
    assert.notEqual(fresh.refresh_token, tokens.refresh_token);
    assert.equal((await userInfo(fresh.access_token)).status, 200);
    const again = await tokenRequest({ grant_type: "refresh_token", refresh_token: tokens.refresh_token, client_id: "MobileApp" });
    assert.equal(again.status, 400);
    assert.equal((await again.json()).error, "invalid_grant");
  });

  it("without rotation answers no refresh token and keeps the old one valid", async () => {
    backend.config.rotateRefreshTokens = false;
    const tokens = await signIn();
    for (let i = 0; i < 2; i++) {
      const fresh = await (await tokenRequest({ grant_type: "refresh_token", refresh_token: tokens.refresh_token, client_id: "MobileApp" })).json();
      assert.ok(fresh.access_token);
      assert.equal(fresh.refresh_token, undefined);
    }
  });
});

describe("identity headers and the request log", () => {
  it("answers 401 without a valid token and records the identity headers", async () => {
    const { access_token } = await signIn();
    assert.equal((await userInfo("null")).status, 401);
    assert.equal((await userInfo(access_token)).status, 200);
    const log = backend.requests.filter((q) => q.path === "/api/v1/user/info");
    assert.deepEqual(
      log.map((q) => [q.status, q.headers["x-access-token"].startsWith("Bearer "), q.headers["x-os"], q.user]),
      [
        [401, true, "linux", null],
        [200, true, "linux", "u1"],
      ],
    );
  });

  it("serves regional endpoints on the regional origin only", async () => {
    const { access_token } = await signIn();
    const headers = { "x-access-token": `Bearer ${access_token}` };
    assert.equal((await fetch(g("/api/v1/transcriptions/?organization_id=org-personal"), { headers })).status, 404);
    const res = await fetch(r("/api/v1/transcriptions/?organization_id=org-personal&tag_ids=t1"), { headers });
    assert.equal(res.status, 200);
    assert.equal((await res.json()).count, 1);
  });
});

describe("knobs", () => {
  const cases = [
    { answer: { status: 404, json: { detail: "gone" } }, status: 404, type: "application/json", body: '{"detail":"gone"}' },
    { answer: { status: 404, html: "<h1>Not Found</h1>" }, status: 404, type: "text/html; charset=utf-8", body: "<h1>Not Found</h1>" },
    { answer: { status: 204 }, status: 204, type: null, body: "" },
    { answer: { malformedJson: true }, status: 200, type: "application/json", body: '{"detail": "trunc' },
    { answer: { status: 426, json: {} }, status: 426, type: "application/json", body: "{}" },
  ];
  for (const c of cases) {
    it(`forces ${JSON.stringify(c.answer)} once`, async () => {
      await fetch(g("/__admin/knobs"), { method: "POST", body: JSON.stringify({ match: { method: "GET", path: "/api/v1/user/info" }, answer: c.answer, times: 1 }) });
      const res = await fetch(g("/api/v1/user/info"));
      assert.equal(res.status, c.status);
      assert.equal(res.headers.get("content-type"), c.type);
      assert.equal(await res.text(), c.body);
      assert.equal((await fetch(g("/api/v1/user/info"))).status, 401, "the knob applies once");
    });
  }

  it("a reset connection and a refused origin fail the request; the origin opens again", async () => {
    backend.addKnob({ match: { path: "/api/v1/user/info" }, answer: { reset: true }, times: 1 });
    await assert.rejects(fetch(g("/api/v1/user/info")));
    await fetch(g("/__admin/origins/regional/refuse"), { method: "POST" });
    await assert.rejects(fetch(r("/api/v1/user/info")));
    await fetch(g("/__admin/origins/regional/open"), { method: "POST" });
    assert.equal((await fetch(r("/__admin/health"))).status, 200);
  });
});
