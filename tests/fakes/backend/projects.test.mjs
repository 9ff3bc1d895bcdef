// The stand-in's projects, search and streamed analyses: what the list, project and analysis
// screens rely on.
import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import { after, before, beforeEach, describe, it } from "node:test";
import { ANALYSIS_PATH, analysisText } from "./analysis.mjs";
import { defaultConfig, defaultData } from "./fixtures.mjs";
import { startBackend } from "./server.mjs";

let backend;
let token;
before(async () => {
  backend = await startBackend();
});
after(() => backend.close());
beforeEach(async () => {
  backend.reset();
  backend.data = defaultData();
  backend.config = defaultConfig();
  token = await signIn();
});

async function signIn() {
  const verifier = randomBytes(28).toString("hex");
  const challenge = createHash("sha256").update(verifier).digest("base64url");
  const query = new URLSearchParams({ response_type: "code", client_id: "MobileApp", redirect_uri: "quorel://auth-redirect", code_challenge: challenge, code_challenge_method: "S256", state: "s" });
  const location = new URL((await fetch(`${backend.origins.global}/o/authorize/?${query}`, { redirect: "manual" })).headers.get("location"));
  const form = { grant_type: "authorization_code", code: location.searchParams.get("code"), redirect_uri: "quorel://auth-redirect", client_id: "MobileApp", code_verifier: verifier };
  const res = await fetch(`${backend.origins.global}/o/token/`, { method: "POST", headers: { "content-type": "application/x-www-form-urlencoded" }, body: new URLSearchParams(form) });
  return (await res.json()).access_token;
}

const call = (origin, path, init = {}) =>
  fetch(`${backend.origins[origin]}${path}`, { ...init, headers: { authorization: `Bearer ${token}`, "content-type": "application/json", ...(init.headers ?? {}) } });

const analyze = (metadata) => call("regional", ANALYSIS_PATH, { method: "POST", body: JSON.stringify({ model: "", messages: [], stream: true, metadata }) });
const META = { transcription_id: "tr1", organization_id: "org-personal", action: "summarize", custom_prompt: null, target_language: null };

/** The content deltas and finish reasons of a server-sent event stream. */
async function readEvents(res) {
  const text = await res.text();
  const events = text.split("\n\n").filter((e) => e.startsWith("data: ")).map((e) => e.slice(6));
  assert.equal(events.at(-1), "[DONE]");
  return events.slice(0, -1).map((e) => JSON.parse(e).choices[0]);
}

describe("projects", () => {
  it("gives every member a personal project and colours as six-digit hex", async () => {
    for (const org of ["org-personal", "org-team"]) {
      const { projects } = await (await call("global", `/api/v1/projects/?organization_id=${org}`)).json();
      assert.equal(projects.filter((p) => p.is_personal).length, 1, org);
      assert.ok(projects.some((p) => !p.is_personal), org);
      for (const p of projects) assert.match(p.display_color, /^#[0-9A-F]{6}$/i);
    }
  });

  it("moves a deleted project's transcriptions back to their author's personal project", async () => {
    assert.equal((await call("regional", "/api/v1/transcriptions/tr1/move", { method: "POST", body: JSON.stringify({ project_id: "p-research" }) })).status, 200);
    assert.equal((await call("global", "/api/v1/projects/p-research", { method: "DELETE" })).status, 204);
    const { transcription } = await (await call("regional", "/api/v1/transcriptions/tr1")).json();
    assert.equal(transcription.project_id, "p-personal");
    assert.equal((await call("global", "/api/v1/projects/p-personal", { method: "DELETE" })).status, 400);
  });

  it("searches names and transcripts without regard to case", async () => {
    for (const [search, count] of [["weekly", 1], ["HELLO TEAM", 1], ["absent words", 0]]) {
      const { count: found } = await (await call("regional", `/api/v1/transcriptions/?organization_id=org-personal&search=${encodeURIComponent(search)}`)).json();
      assert.equal(found, count, search);
    }
  });
});

describe("analyses", () => {
  it("streams the text in chunks, ends with stop, and stores it with the record", async () => {
    const res = await analyze(META);
    assert.equal(res.status, 200);
    assert.match(res.headers.get("content-type"), /text\/event-stream/);
    const choices = await readEvents(res);
    assert.ok(choices.length > 3);
    assert.equal(choices.at(-1).finish_reason, "stop");
    const text = choices.map((c) => c.delta.content ?? "").join("");
    const { transcription } = await (await call("regional", "/api/v1/transcriptions/tr1")).json();
    assert.deepEqual(transcription.analysis_results.map((a) => [a.action_type, a.result]), [["summarize", text]]);
    assert.equal(text, analysisText(backend.data.transcriptions[0], META));
  });

  it("stores nothing when the stream is cut, and answers a knob's error status", async () => {
    backend.config.analysisDropAfterChunks = 2;
    await assert.rejects((await analyze(META)).text());
    backend.config.analysisDropAfterChunks = null;
    backend.addKnob({ match: { path: ANALYSIS_PATH }, answer: { status: 503 }, times: 1 });
    assert.equal((await analyze(META)).status, 503);
    const { transcription } = await (await call("regional", "/api/v1/transcriptions/tr1")).json();
    assert.deepEqual(transcription.analysis_results, []);
  });

  for (const [name, metadata, status] of [
    ["a custom analysis without instruction", { ...META, action: "custom" }, 400],
    ["an unknown action", { ...META, action: "poem" }, 400],
    ["another organization", { ...META, organization_id: "org-team" }, 403],
  ]) {
    it(`refuses ${name}`, async () => assert.equal((await analyze(metadata)).status, status));
  }
});
