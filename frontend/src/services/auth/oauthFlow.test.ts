import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell, json, type HttpAnswer } from "../../test/fakeShell";
import { makeStore } from "../../state/store";
import { membership, userInfo } from "../../test/renderWithApp";
import { createDeepLinkHandler } from "./deepLinks";
import { NO_CODE_VERIFIER_DESCRIPTION, startOAuthLogin } from "./oauthFlow";

let shell: FakeShell;
beforeEach(() => {
  shell = new FakeShell();
  for (const level of ["debug", "info", "warn", "error", "log"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const authState = () => shell.file("auth-state.json").data;

async function started() {
  await startOAuthLogin();
  const url = new URL(shell.opened.at(-1)!);
  return { url, state: url.searchParams.get("state")! };
}

function handler() {
  const store = makeStore();
  return { store, handle: createDeepLinkHandler(store) };
}

const tokenAnswer = json(200, { access_token: "at-1", refresh_token: "rt-1", expires_in: 3600 });

it("opens the authorize page with PKCE, the state and the client settings, and keeps the verifier", async () => {
  const { url, state } = await started();
  expect(`${url.origin}${url.pathname}`).toBe("http://127.0.0.1:47801/o/authorize/");
  expect([...url.searchParams.keys()]).toEqual(["response_type", "client_id", "redirect_uri", "scope", "code_challenge", "code_challenge_method", "state", "_t"]);
  expect(url.search).toContain("scope=read+write");
  expect(url.searchParams.get("redirect_uri")).toBe("quorel://auth-redirect");
  expect(url.searchParams.get("code_challenge_method")).toBe("S256");
  expect(authState().get("codeVerifier")).toMatch(/^[0-9a-f]{56}$/);
  expect(authState().get("oauthState")).toBe(state);
  expect(shell.file("auth-state.json").saved).toBeDefined();
});

describe("redirects that make no session", () => {
  const cases: Array<[string, (state: string) => string, { error: string; errorDescription?: string }, boolean]> = [
    ["only an error", () => "quorel://auth-redirect?error=access_denied", { error: "access_denied" }, false],
    ["an error with its description and state", (s) => `quorel://auth-redirect?error=server_error&error_description=Try+later&state=${s}`, { error: "server_error", errorDescription: "Try later" }, false],
    ["no code", (s) => `quorel://auth-redirect?state=${s}`, { error: "no_code", errorDescription: "No authorization code received" }, false],
    ["a code with another state", () => "quorel://auth-redirect?code=c1&state=forged", { error: "invalid_state", errorDescription: expect.any(String) }, true],
    ["a code without a state", () => "quorel://auth-redirect?code=c1", { error: "invalid_state", errorDescription: expect.any(String) }, true],
  ];
  it.each(cases)("%s", async (_name, redirect, expected, keepsSignIn) => {
    const { state } = await started();
    await handler().handle(redirect(state));
    expect(shell.emitted("auth-error")).toEqual([expected]);
    expect(shell.requestsTo("/o/token/")).toHaveLength(0);
    // A forged redirect leaves the sign-in under way to its own redirect.
    expect(authState().has("codeVerifier")).toBe(keepsSignIn);
  });

  it("without a sign-in under way", async () => {
    await handler().handle("quorel://auth-redirect?code=c1&state=s");
    expect(shell.emitted("auth-error")).toEqual([{ error: "no_code_verifier", errorDescription: NO_CODE_VERIFIER_DESCRIPTION }]);
  });
});

describe("code exchange failures", () => {
  it.each<[string, HttpAnswer, string]>([
    ["a refused code", json(400, { error: "invalid_grant" }, "Bad Request"), "Token exchange failed: 400 Bad Request"],
    ["an answer that is not JSON", { status: 200, headers: { "content-type": "text/html" }, body: "<html>" }, "Invalid response from authentication server"],
    ["an answer without a refresh token", json(200, { access_token: "at-1" }), "Invalid token response: missing required fields"],
  ])("%s", async (_name, answer, description) => {
    const { state } = await started();
    shell.http = () => answer;
    await handler().handle(`quorel://auth-redirect?code=c1&state=${state}`);
    expect(shell.emitted("auth-error")).toEqual([{ error: "exchange_failed", errorDescription: description }]);
    expect(shell.secure.has("auth_access_token")).toBe(false);
  });
});

it("a redirect delivered twice at once exchanges its code once", async () => {
  const { state } = await started();
  shell.http = (req) => (req.url.endsWith("/o/token/") ? tokenAnswer : json(200, userInfo([membership("o1")])));
  const { store, handle } = handler();
  const url = `quorel://auth-redirect?code=c1&state=${state}`;
  await Promise.all([handle(url), handle(url)]);
  expect(shell.requestsTo("/o/token/")).toHaveLength(1);
  expect(Object.fromEntries(new URLSearchParams(shell.requestsTo("/o/token/")[0].body!))).toMatchObject({
    grant_type: "authorization_code",
    code: "c1",
    redirect_uri: "quorel://auth-redirect",
    client_id: "MobileApp",
  });
  expect(shell.emitted("auth-error")).toEqual([{ error: "no_code_verifier", errorDescription: NO_CODE_VERIFIER_DESCRIPTION }]);
  expect(store.getState().auth.authStatus).toBe("authenticated");
});
