// The back-end endpoints voice typing uses: the temporary recognition key (checked by the
// recognition stand-in), the usage log and the formatting of dictated text.
import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { fileURLToPath } from "node:url";
import { after, before, describe, it } from "node:test";
import { verifyKey } from "../recognition/keys.mjs";
import { plainFormat, smartFormat } from "./api.mjs";
import { startBackend } from "./server.mjs";

const REDIRECT = "quorel://auth-redirect";
let backend;
let token;

async function signIn(globalOrigin) {
  const verifier = randomBytes(28).toString("hex");
  const challenge = createHash("sha256").update(verifier).digest("base64url");
  const query = new URLSearchParams({ response_type: "code", client_id: "MobileApp", redirect_uri: REDIRECT, scope: "read write", code_challenge: challenge, code_challenge_method: "S256", state: "s" });
  const code = new URL((await fetch(`${globalOrigin}/o/authorize/?${query}`, { redirect: "manual" })).headers.get("location")).searchParams.get("code");
  const form = new URLSearchParams({ grant_type: "authorization_code", code, redirect_uri: REDIRECT, client_id: "MobileApp", code_verifier: verifier });
  return (await (await fetch(`${globalOrigin}/o/token/`, { method: "POST", headers: { "content-type": "application/x-www-form-urlencoded" }, body: form })).json()).access_token;
}

before(async () => {
  backend = await startBackend();
  token = await signIn(backend.origins.global);
});
after(() => backend.close());

const regionalAt = (origin, bearer) => (path, init = {}) =>
  fetch(`${origin}${path}`, { ...init, headers: { "x-access-token": `Bearer ${bearer}`, "content-type": "application/json", ...(init.headers ?? {}) } });
const regional = (path, init = {}) => regionalAt(backend.origins.regional, token)(path, init);

describe("voice typing endpoints", () => {
  it("issues a fresh signed key per request, for members only", async () => {
    const answers = [];
    for (let i = 0; i < 2; i++) answers.push(await (await regional("/api/v1/stt/temporary-api-key?organization_id=org-personal")).json());
    assert.notEqual(answers[0].api_key, answers[1].api_key);
    const used = new Map();
    assert.equal(verifyKey(answers[0].api_key, { used }).organizationId, "org-personal");
    assert.equal(verifyKey(answers[0].api_key, { used }).reason, "key already used");
    assert.equal(answers[0].websocket_url, backend.config.recognitionUrl);
    assert.equal((await regional("/api/v1/stt/temporary-api-key?organization_id=org-other")).status, 403);
  });

  it("accepts the usage log", async () => {
    const res = await regional("/api/v1/stt/log-usage", { method: "POST", body: JSON.stringify({ organization_id: "org-personal", usage_type: "transcription", duration_ms: 1200, session_id: "desktop_app" }) });
    assert.equal(res.status, 200);
  });

  it("formats deterministically, showing the style and the prompt", async () => {
    const cases = [
      [{ text: " hello world ", style_text_type: "formal" }, "[formal] hello world"],
      [{ text: "hi", style_text_type: "plain", custom_prompt: "Rhyme it." }, "[plain: Rhyme it.] hi"],
      [{ text: "hi", custom_prompt: "  " }, "[plain] hi"],
    ];
    for (const [body, expected] of cases) assert.equal(smartFormat(body), expected);
    const res = await regional("/api/v1/llm/smart-format", { method: "POST", body: JSON.stringify({ organization_id: "org-personal", text: "ok", style_text_type: "casual", duration_ms: 1, languages: ["en"], platform: "linux", target_app: "Editor" }) });
    assert.deepEqual(await res.json(), { formatted_text: "[casual] ok" });
  });

  it("formats as a plain style would when started for a person trying the program", async () => {
    const cases = [
      [" hello   world ", "Hello world."],
      ["is it done?", "Is it done?"],
      ["Already Capitalised.", "Already Capitalised."],
      ["   ", ""],
    ];
    for (const [text, expected] of cases) assert.equal(plainFormat({ text }), expected);

    // The command line `make run` uses: its answers carry no style tag.
    const server = fileURLToPath(new URL("./server.mjs", import.meta.url));
    const child = spawn(process.execPath, [server, "--global-port", "0", "--regional-port", "0", "--quiet", "--formatting", "plain"], { stdio: ["ignore", "pipe", "inherit"] });
    try {
      let output = "";
      child.stdout.setEncoding("utf8");
      const ready = await new Promise((resolve, reject) => {
        child.stdout.on("data", (chunk) => {
          output += chunk;
          const match = /fake backend ready global=(\S+) regional=(\S+)/.exec(output);
          if (match) resolve({ global: match[1], regional: match[2] });
        });
        child.once("exit", (code) => reject(new Error(`the stand-in exited with ${code}`)));
      });
      const call = regionalAt(ready.regional, await signIn(ready.global));
      const res = await call("/api/v1/llm/smart-format", { method: "POST", body: JSON.stringify({ organization_id: "org-personal", text: "testing one two", style_text_type: "plain", duration_ms: 1, languages: ["en"], platform: "linux", target_app: "Editor" }) });
      assert.deepEqual(await res.json(), { formatted_text: "Testing one two." });
    } finally {
      child.kill("SIGTERM");
      if (child.exitCode === null) await once(child, "exit");
    }
  });
});
