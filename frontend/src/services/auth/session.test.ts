import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makeStore } from "../../state/store";
import { setAuthStatus } from "../../state/authStore";
import { FakeShell, json } from "../../test/fakeShell";
import { membership, userInfo } from "../../test/renderWithApp";
import { logout } from "./logout";
import { fetchUserInfo, restoreSession, switchOrganization } from "./session";

let shell: FakeShell;
beforeEach(() => {
  shell = new FakeShell();
  for (const level of ["debug", "info", "warn", "error", "log"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const a = membership("a", { region: { name: "eu", api_host: "https://eu.example" } });
const b = membership("b", { region: { name: "us", api_host: "https://us.example" } });

describe("membership choice at restore", () => {
  it.each<[string, string | undefined, string, string]>([
    ["the stored organization", "b", "b", "https://us.example"],
    ["the first one when the stored one is gone", "c", "a", "https://eu.example"],
    ["the first one when none is stored", undefined, "a", "https://eu.example"],
  ])("%s", async (_name, stored, chosen, host) => {
    shell.signIn({ organizationId: stored });
    shell.http = () => json(200, userInfo([a, b]));
    const store = makeStore();
    await fetchUserInfo(store);
    expect(shell.secure.get("selected_organization_id")).toBe(chosen);
    expect(shell.secure.get("user_id")).toBe("u1");
    expect(store.getState().user.selectedOrganizationId).toBe(chosen);
    expect(store.getState().region.regionBaseUrl).toBe(host);
    expect(store.getState().auth.authStatus).toBe("authenticated");
    expect(shell.emitted("organization_changed")).toEqual([{ organizationId: chosen, region: { name: expect.any(String), baseUrl: host }, userInfo: expect.objectContaining({ id: "u1" }) }]);
  });
});

describe("answers that make no session", () => {
  it.each<[string, unknown]>([
    ["a user without memberships", userInfo([])],
    ["a user id that cannot name a file", userInfo([a], { id: "../u1" })],
    ["only memberships whose id cannot name a file", userInfo([membership("../../etc"), membership("a/b")])],
  ])("%s keeps the stored session and the state as they were", async (_name, answer) => {
    shell.signIn({ organizationId: "a" });
    shell.http = () => json(200, answer);
    const store = makeStore();
    await fetchUserInfo(store);
    expect(store.getState().auth.authStatus).toBe("unauthenticated");
    expect(shell.secure.get("selected_organization_id")).toBe("a");
    expect(shell.emitted("organization_changed")).toEqual([]);
  });

  it("an empty answer signs out", async () => {
    shell.signIn({ organizationId: "a", userId: "u1" });
    shell.http = () => ({ status: 200, headers: { "content-type": "application/json" }, body: "" });
    await fetchUserInfo(makeStore());
    expect([...shell.secure.keys()]).toEqual([]);
  });
});

it("leaves out a membership whose id cannot name a file and picks among the rest", async () => {
  shell.signIn({ organizationId: "../x" });
  shell.http = () => json(200, userInfo([membership("../x"), b]));
  const store = makeStore();
  await fetchUserInfo(store);
  expect(store.getState().user.info?.memberships.map((m) => m.organization_id)).toEqual(["b"]);
  expect(shell.secure.get("selected_organization_id")).toBe("b");
});

it("switching organization moves the region and announces it; the selected one changes nothing", async () => {
  shell.signIn({ organizationId: "a" });
  shell.http = () => json(200, userInfo([a, b]));
  const store = makeStore();
  await fetchUserInfo(store);
  await switchOrganization(store, a);
  expect(shell.emitted("organization_changed")).toHaveLength(1);
  await switchOrganization(store, b);
  expect(shell.emitted("organization_changed")).toHaveLength(2);
  expect(store.getState().region).toEqual({ regionName: "us", regionBaseUrl: "https://us.example" });
  expect(shell.secure.get("selected_organization_id")).toBe("b");
});

it("logout clears the session and the sign-in under way but leaves the settings files", async () => {
  shell.signIn({ organizationId: "a", userId: "u1" });
  shell.file("a-settings.json").data.set("textStyle", "formal");
  shell.file("u1-settings.json").data.set("isOnboarding", false);
  shell.file("auth-state.json").data.set("codeVerifier", "v");
  const store = makeStore();
  store.dispatch(setAuthStatus("authenticated"));
  await logout(store);
  expect([...shell.secure.keys()]).toEqual([]);
  expect(shell.file("auth-state.json").data.has("codeVerifier")).toBe(false);
  expect(shell.file("a-settings.json").data.get("textStyle")).toBe("formal");
  expect(shell.file("u1-settings.json").data.get("isOnboarding")).toBe(false);
  expect(store.getState().auth.authStatus).toBe("unauthenticated");
  expect(shell.requests).toEqual([]);
});

describe("the restore at start", () => {
  it("without stored tokens ends the session's leftovers without asking the back end", async () => {
    shell.secure.set("selected_organization_id", "a");
    shell.secure.set("user_id", "u1");
    shell.http = () => json(200, userInfo([a]));
    const store = makeStore();
    await restoreSession(store);
    expect(shell.requests).toEqual([]);
    expect([...shell.secure.keys()]).toEqual([]);
    expect(store.getState().auth.authStatus).toBe("unauthenticated");
  });

  it("with nothing stored (a first start) deletes nothing and asks nothing", async () => {
    const store = makeStore();
    await restoreSession(store);
    expect(shell.requests).toEqual([]);
    expect(shell.bridge.callsOf("secure_store_delete")).toEqual([]);
    expect(store.getState().auth.authStatus).toBe("unauthenticated");
  });

  it("with stored tokens restores the session from the back end's answer", async () => {
    shell.signIn({ organizationId: "a" });
    shell.http = () => json(200, userInfo([a]));
    const store = makeStore();
    await restoreSession(store);
    expect(shell.requests).toHaveLength(1);
    expect(store.getState().auth.authStatus).toBe("authenticated");
  });
});
