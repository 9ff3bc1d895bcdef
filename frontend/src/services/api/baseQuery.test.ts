import { notifications } from "@mantine/notifications";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setRegion } from "../../state/regionStore";
import { makeStore } from "../../state/store";
import { setAuthStatus } from "../../state/authStore";
import { setSelectedOrganizationId, setUserInfo } from "../../state/userStore";
import { membership, userInfo } from "../../test/renderWithApp";
import { FakeShell, json, type HttpAnswer } from "../../test/fakeShell";
import { requestAppVersion } from "../../utils/appVersion";
import { SERVER_ERROR_MESSAGE, baseQuery } from "./baseQuery";
import { globalApi } from "./globalApi";
import { regionalApi } from "./regionalApi";

let shell: FakeShell;
let shown: { mock: { calls: Array<[{ message?: unknown }, ...unknown[]]> } };
beforeEach(async () => {
  shell = new FakeShell();
  await requestAppVersion();
  shown = vi.spyOn(notifications, "show") as unknown as typeof shown;
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const run = (answer: HttpAnswer | (() => never), request = { url: "/api/v1/x" }) => {
  shell.http = typeof answer === "function" ? answer : () => answer;
  const store = makeStore();
  return baseQuery("https://api.example")(request, { dispatch: store.dispatch, getState: store.getState } as never, {});
};

describe("answer normalisation", () => {
  it.each<[string, HttpAnswer | (() => never), unknown]>([
    ["204 without body", { status: 204 }, { data: null }],
    ["200 with a text body", { status: 200, headers: { "content-type": "text/plain" }, body: "ok" }, { data: null }],
    ["200 with JSON", json(200, { a: 1 }), { data: { a: 1 } }],
    ["404 with JSON", json(404, { detail: "gone" }), { error: { status: 404, data: { detail: "gone" } } }],
    ["404 with HTML", { status: 404, headers: { "content-type": "text/html" }, body: "<h1>Not Found</h1>" }, { error: { status: 404, data: "<h1>Not Found</h1>" } }],
    ["404 without body", { status: 404 }, { error: { status: 404, data: "" } }],
    ["JSON declared but malformed", { status: 200, headers: { "content-type": "application/json" }, body: '{"a": tru' }, { error: { status: "FETCH_ERROR", error: expect.stringContaining("JSON") } }],
    [
      "refused connection",
      () => {
        throw new Error("Connection refused");
      },
      { error: { status: "FETCH_ERROR", error: "Connection refused" } },
    ],
  ])("%s", async (_name, answer, expected) => {
    expect(await run(answer)).toEqual(expected);
  });
});

it("sends the identity headers, the query and a JSON body", async () => {
  shell.signIn({ access: "tok-9" });
  await run(json(200, {}), { url: "/api/v1/projects/", method: "POST", body: { name: "N" }, params: { organization_id: "o 1" } } as never);
  await run(json(200, {}));
  const [post, get] = shell.requests;
  expect(post.url).toBe("https://api.example/api/v1/projects/?organization_id=o%201");
  expect(post.headers).toMatchObject({ "x-access-token": "Bearer tok-9", "x-app-version": "1.6.0", "x-os": "linux", "content-type": "application/json" });
  expect(JSON.parse(post.body!)).toEqual({ name: "N" });
  expect(get.headers["content-type"]).toBeUndefined();
});

it("without a stored token sends Bearer null, and the 401 signs the window out", async () => {
  const store = makeStore();
  store.dispatch(setUserInfo(userInfo([membership("o1")])));
  store.dispatch(setSelectedOrganizationId("o1"));
  store.dispatch(setAuthStatus("authenticated"));
  shell.secure.set("user_id", "u1");
  shell.http = () => json(401, { detail: "no" });
  const result = await store.dispatch(globalApi.endpoints.getUserInfo.initiate());
  expect(result.error).toMatchObject({ status: 401 });
  expect(shell.requests[0].headers["x-access-token"]).toBe("Bearer null");
  expect(store.getState().auth.authStatus).toBe("unauthenticated");
  expect(store.getState().user).toMatchObject({ info: null, selectedOrganizationId: null });
  expect(shell.secure.has("user_id")).toBe(false);
  // The cache is reset once the answer has reached its caller.
  await vi.waitFor(() => expect(store.getState().globalApi.queries).toEqual({}));
});

it("shows one server-error notice per failed request and none for other failures", async () => {
  const store = makeStore();
  shell.signIn();
  shell.http = (req) => (req.url.includes("fail") ? json(500, {}) : json(403, {}));
  await Promise.all([
    store.dispatch(regionalApi.endpoints.getTranscription.initiate("fail-1")),
    store.dispatch(regionalApi.endpoints.getTranscription.initiate("fail-2")),
    store.dispatch(regionalApi.endpoints.getTranscription.initiate("forbidden")),
  ]);
  const messages = shown.mock.calls.map(([n]) => n.message);
  expect(messages).toEqual([SERVER_ERROR_MESSAGE, SERVER_ERROR_MESSAGE]);
});

it("a region switch moves the regional calls only", async () => {
  const store = makeStore();
  shell.signIn();
  shell.http = () => json(200, { projects: [], transcriptions: [], count: 0 });
  store.dispatch(setRegion({ name: "eu", baseUrl: "https://eu.example" }));
  await store.dispatch(regionalApi.endpoints.listTranscriptions.initiate({ organization_id: "o1" }));
  await store.dispatch(globalApi.endpoints.listProjects.initiate({ organization_id: "o1" }));
  store.dispatch(setRegion({ name: "us", baseUrl: "https://us.example" }));
  await store.dispatch(regionalApi.endpoints.listTranscriptions.initiate({ organization_id: "o1", limit: 5 }));
  await store.dispatch(globalApi.endpoints.listProjects.initiate({ organization_id: "o2" }));
  expect(shell.requests.map((r) => new URL(r.url).origin)).toEqual(["https://eu.example", "http://127.0.0.1:47801", "https://us.example", "http://127.0.0.1:47801"]);
});

it("a kept transcript stays frozen in the store, its tokens unwalked, and still takes edits made through it", async () => {
  const store = makeStore();
  shell.signIn();
  const tokens = Array.from({ length: 3 }, (_, i) => ({ text: `w${i}`, start_ms: i, end_ms: i + 1, is_final: true }));
  shell.http = () => json(200, { transcription: { id: "t1", name: "T", tokens, speaker_names: {} } });
  await store.dispatch(regionalApi.endpoints.getTranscription.initiate("t1"));
  const kept = () => regionalApi.endpoints.getTranscription.select("t1")(store.getState()).data!.transcription;
  const before = kept();
  expect(Object.isFrozen(before)).toBe(true);
  expect(() => Object.assign(before, { name: "changed" })).toThrow();
  // The store's freeze stopped at the record: neither the token list nor a token was frozen.
  expect(Object.isFrozen(before.tokens)).toBe(false);
  expect(Object.isFrozen(before.tokens[0])).toBe(false);

  store.dispatch(
    regionalApi.util.updateQueryData("getTranscription", "t1", (draft) => {
      draft.transcription.tokens[1].text = "edited";
      draft.transcription.speaker_names = { "1": "Ann" };
    }),
  );
  expect(kept().tokens.map((t) => t.text)).toEqual(["w0", "edited", "w2"]);
  expect(kept().speaker_names).toEqual({ "1": "Ann" });
  expect(before.tokens[1].text).toBe("w1");
});
