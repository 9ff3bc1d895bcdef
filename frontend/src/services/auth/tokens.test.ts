import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { globalApi } from "../api/globalApi";
import { makeStore } from "../../state/store";
import { FakeShell, json } from "../../test/fakeShell";
import { DEFAULT_TOKEN_LIFETIME_S, expiresAtFrom, getStoredTokens, getValidAccessToken, refreshAccessToken, storeTokens } from "./tokens";

let shell: FakeShell;
let logged: string[];
beforeEach(() => {
  shell = new FakeShell();
  logged = [];
  for (const level of ["debug", "info", "warn", "error", "log"] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => void logged.push(args.map((a) => (typeof a === "string" ? a : JSON.stringify(a))).join(" ")));
  }
});
afterEach(() => vi.restoreAllMocks());

const form = (body: string | null) => Object.fromEntries(new URLSearchParams(body ?? ""));
const due = () => Date.now() + 60_000; // inside the five-minute margin

describe("expiry", () => {
  it.each<[string, unknown, number]>([
    ["seconds", 120, 120_000],
    ["seconds as text", "120", 120_000],
    ["absent", undefined, DEFAULT_TOKEN_LIFETIME_S * 1000],
    ["not a number", "soon", DEFAULT_TOKEN_LIFETIME_S * 1000],
    ["negative", -5, DEFAULT_TOKEN_LIFETIME_S * 1000],
  ])("%s", (_name, expiresIn, lifetime) => {
    expect(expiresAtFrom(expiresIn, 1_000)).toBe(1_000 + lifetime);
  });

  it("an unreadable stored expiry counts as due, so the token is refreshed", async () => {
    shell.signIn({ refresh: "rt-old" });
    shell.secure.set("auth_expires_at", "NaN");
    shell.http = () => json(200, { access_token: "at-new", refresh_token: "rt-new", expires_in: 3600 });
    expect(await getValidAccessToken()).toBe("at-new");
  });
});

describe("refresh", () => {
  it("keeps the previous refresh token when the answer has none, and stores a finite expiry", async () => {
    shell.signIn({ refresh: "rt-old", expiresAt: due() });
    shell.http = () => json(200, { access_token: "at-new" });
    expect(await getValidAccessToken()).toBe("at-new");
    const stored = await getStoredTokens();
    expect(stored).toMatchObject({ accessToken: "at-new", refreshToken: "rt-old" });
    expect(Number.isFinite(stored!.expiresAt)).toBe(true);
    expect(form(shell.requests[0].body)).toEqual({ grant_type: "refresh_token", refresh_token: "rt-old", client_id: "MobileApp" });
    expect(shell.requests[0].headers["x-access-token"]).toBeUndefined();
  });

  it("two requests that find the token due together make one token request and both use the new token", async () => {
    shell.signIn({ refresh: "rt-old", expiresAt: due() });
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    shell.http = async (req) => {
      if (req.url.endsWith("/o/token/")) {
        await gate;
        return json(200, { access_token: "at-new", refresh_token: "rt-new", expires_in: 3600 });
      }
      return json(200, { projects: [] });
    };
    const store = makeStore();
    const both = Promise.all([
      store.dispatch(globalApi.endpoints.listProjects.initiate({ organization_id: "a" })),
      store.dispatch(globalApi.endpoints.listProjects.initiate({ organization_id: "b" })),
    ]);
    await vi.waitFor(() => expect(shell.requestsTo("/o/token/")).toHaveLength(1));
    release();
    await both;
    expect(shell.requestsTo("/o/token/")).toHaveLength(1);
    expect(shell.requestsTo("/api/v1/projects/").map((r) => r.headers["x-access-token"])).toEqual(["Bearer at-new", "Bearer at-new"]);
  });

  it("invalid_grant clears the session unless another window has stored newer tokens meanwhile", async () => {
    shell.signIn({ refresh: "rt-spent", expiresAt: due(), organizationId: "o1" });
    shell.http = () => {
      // The other window rotated the pair while this request was on its way.
      shell.signIn({ access: "at-other", refresh: "rt-other", organizationId: "o1" });
      return json(400, { error: "invalid_grant" }, "Bad Request");
    };
    expect(await refreshAccessToken()).toBe("at-other");
    expect(shell.secure.get("auth_refresh_token")).toBe("rt-other");

    shell.http = () => json(400, { error: "invalid_grant" }, "Bad Request");
    await expect(refreshAccessToken()).rejects.toThrow("Token refresh failed: 400 Bad Request");
    expect([...shell.secure.keys()]).toEqual([]);
  });

  it("other failures keep the tokens, and the current token serves while it lasts", async () => {
    shell.signIn({ access: "at-1", refresh: "rt-1", expiresAt: due() });
    shell.http = () => json(503, { error: "temporarily_unavailable" }, "Service Unavailable");
    expect(await getValidAccessToken()).toBe("at-1");
    expect(shell.secure.get("auth_refresh_token")).toBe("rt-1");
    shell.signIn({ access: "at-1", refresh: "rt-1", expiresAt: Date.now() - 1000 });
    expect(await getValidAccessToken()).toBeNull();
  });

  it("never logs a token of an answer it could not use", async () => {
    shell.signIn({ refresh: "rt-secret-1", expiresAt: due() });
    shell.http = () => ({ status: 400, statusText: "Bad Request", headers: { "content-type": "application/json" }, body: '{"error":"invalid_scope","refresh_token":"rt-secret-2","access_token":"at-secret-3"}' });
    await refreshAccessToken().catch(() => {});
    shell.http = () => ({ status: 200, headers: { "content-type": "text/plain" }, body: "access_token=at-secret-4&refresh_token=rt-secret-5" });
    await refreshAccessToken().catch(() => {});
    expect(logged.join("\n")).not.toMatch(/secret/);
    expect(logged.join("\n")).toContain("Token refresh failed");
  });
});

it("storeTokens writes the three keys and announces only the expiry", async () => {
  const now = Date.now();
  await storeTokens({ accessToken: "a", refreshToken: "r", expiresIn: 60 });
  expect(shell.secure.get("auth_access_token")).toBe("a");
  expect(Number(shell.secure.get("auth_expires_at"))).toBeGreaterThanOrEqual(now + 60_000);
  expect(shell.emitted("auth-tokens-updated")).toEqual([{ expiresAt: Number(shell.secure.get("auth_expires_at")) }]);
});
