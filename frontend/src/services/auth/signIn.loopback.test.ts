// Sign-in, restore, refresh and sign-out against the back-end stand-in over loopback; the test
// plays the browser.
import { afterAll, beforeEach, expect, it, vi } from "vitest";
import type { FakeBackend } from "../../../../tests/fakes/backend/server.mjs";
import { globalApi } from "../api/globalApi";
import { regionalApi } from "../api/regionalApi";
import { makeStore } from "../../state/store";
import { FakeShell, forwardToNetwork } from "../../test/fakeShell";
import { createDeepLinkHandler } from "./deepLinks";
import { logout } from "./logout";
import { startOAuthLogin } from "./oauthFlow";
import { fetchUserInfo } from "./session";

const backend = vi.hoisted(() => ({ current: undefined as FakeBackend | undefined }));

vi.mock("../../config/settings", async (original) => {
  const { startBackend } = await import("../../../../tests/fakes/backend/server.mjs");
  backend.current = await startBackend();
  const { settings } = await original<typeof import("../../config/settings")>();
  return { settings: { ...settings, backendUrl: backend.current.origins.global } };
});

afterAll(() => backend.current?.close());

let shell: FakeShell;
beforeEach(() => {
  shell = new FakeShell();
  shell.http = forwardToNetwork();
  for (const level of ["debug", "info", "warn", "error", "log"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

async function playBrowser(): Promise<string> {
  const authorize = shell.opened.at(-1)!;
  const answer = await fetch(authorize, { redirect: "manual" });
  expect(answer.status).toBe(302);
  return answer.headers.get("location")!;
}

it("signs in, survives a restart, refreshes an expired token and signs out", async () => {
  const fake = backend.current!;
  const store = makeStore();
  let loginItem = false;
  shell.bridge.answer("plugin:autostart|enable", () => ((loginItem = true), null));
  await startOAuthLogin();
  const redirect = await playBrowser();
  expect(redirect).toMatch(/^quorel:\/\/auth-redirect\?code=.+&state=[0-9a-f]{32}$/);
  await createDeepLinkHandler(store)(redirect);

  const { origins } = fake;
  expect(store.getState().auth.authStatus).toBe("authenticated");
  expect(store.getState().user.selectedOrganizationId).toBe("org-personal");
  expect(store.getState().region).toEqual({ regionName: "main", regionBaseUrl: origins.regional });
  expect(shell.emitted("organization_changed")).toHaveLength(1);
  // The first organization's settings exist now: start at login is on, and recorded as such.
  expect(loginItem).toBe(true);
  expect(shell.file("org-personal-settings.json").data.get("autostart")).toBe(true);
  const info = fake.requests.find((r) => r.path === "/api/v1/user/info")!;
  expect(info).toMatchObject({ status: 200, user: "u1", headers: { "x-os": "linux", "x-app-version": expect.any(String) } });

  // A restart: a new page finds the session in the secure store.
  const restarted = makeStore();
  await fetchUserInfo(restarted);
  expect(restarted.getState().auth.authStatus).toBe("authenticated");
  await restarted.dispatch(regionalApi.endpoints.listTranscriptions.initiate({ organization_id: "org-personal", tag_ids: ["t1"] }));
  expect(fake.requests.at(-1)).toMatchObject({ origin: "regional", status: 200, query: "organization_id=org-personal&tag_ids=t1" });

  // The token is due: the next request refreshes it first.
  shell.secure.set("auth_expires_at", String(Date.now()));
  const before = shell.secure.get("auth_access_token");
  const answer = await restarted.dispatch(globalApi.endpoints.listProjects.initiate({ organization_id: "org-personal" }));
  expect(answer.data?.projects.map((p) => p.id)).toEqual(["p-personal", "p-research"]);
  expect(fake.requests.filter((r) => r.path === "/o/token/").map((r) => (r.body as Record<string, string>).grant_type)).toEqual(["authorization_code", "refresh_token"]);
  expect(shell.secure.get("auth_access_token")).not.toBe(before);

  await logout(restarted);
  expect([...shell.secure.keys()]).toEqual([]);
  const signedOut = makeStore();
  await fetchUserInfo(signedOut);
  expect(signedOut.getState().auth.authStatus).toBe("unauthenticated");
  expect(fake.requests.at(-1)).toMatchObject({ path: "/api/v1/user/info", status: 401, headers: { "x-access-token": "Bearer null" } });
});

it("a redirect whose code went to another program's sign-in is refused by the server's PKCE check", async () => {
  const store = makeStore();
  await startOAuthLogin();
  const stolen = new URL(await playBrowser());
  // A second sign-in started meanwhile replaces the verifier: the first code no longer matches.
  await startOAuthLogin();
  const state = new URL(shell.opened.at(-1)!).searchParams.get("state")!;
  await createDeepLinkHandler(store)(`quorel://auth-redirect?code=${stolen.searchParams.get("code")}&state=${state}`);
  expect(shell.emitted("auth-error")).toEqual([{ error: "exchange_failed", errorDescription: "Token exchange failed: 400 Bad Request" }]);
  expect(store.getState().auth.authStatus).toBe("unauthenticated");
});
