// The stand-in's upload road: presigned address, the storage receiver (binary-safe, streamed to
// disk, any size), the transcription triggers and the long poll, and their failure knobs.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, beforeEach, describe, it } from "node:test";
import { startBackend } from "./server.mjs";

let backend;
let token;
before(async () => {
  backend = await startBackend();
});
after(() => backend.close());
beforeEach(() => {
  backend.reset();
  Object.assign(backend.config, { transcriptionMode: "scripted", scriptedTranscript: "Hello world.", presignStatus: null, storageStatus: null, triggerStatus: null, transcriptionFails: false, waitTimeoutMs: 300 });
});

const r = (path) => `${backend.origins.regional}${path}`;

// A signed-in user's access token, through the stand-in's own sign-in road.
async function accessToken() {
  if (token) return token;
  const { createHash: hash, randomBytes } = await import("node:crypto");
  const verifier = randomBytes(28).toString("hex");
  const challenge = hash("sha256").update(verifier).digest("base64url");
  const query = new URLSearchParams({ response_type: "code", client_id: "MobileApp", redirect_uri: "quorel://auth-redirect", scope: "read write", code_challenge: challenge, code_challenge_method: "S256", state: "s" });
  const auth = await fetch(`${backend.origins.global}/o/authorize/?${query}`, { redirect: "manual" });
  const code = new URL(auth.headers.get("location")).searchParams.get("code");
  const answer = await fetch(`${backend.origins.global}/o/token/`, {
    method: "POST",
    headers: { "content-type": "application/x-www-form-urlencoded" },
    body: new URLSearchParams({ grant_type: "authorization_code", code, client_id: "MobileApp", redirect_uri: "quorel://auth-redirect", code_verifier: verifier }),
  });
  token = (await answer.json()).access_token;
  return token;
}

async function api(method, path, body) {
  const res = await fetch(r(path), {
    method,
    headers: { authorization: `Bearer ${await accessToken()}`, ...(body ? { "content-type": "application/json" } : {}) },
    body: body ? JSON.stringify(body) : undefined,
  });
  const text = await res.text();
  return { status: res.status, body: text ? JSON.parse(text) : null };
}

async function newTranscription() {
  const { status, body } = await api("POST", "/api/v1/transcriptions/", { organization_id: "org-personal", name: "Recording-1", transcription_type: "transcription", tokens: [] });
  assert.equal(status, 201);
  return body.transcription.id;
}

// Posts a multipart form the way the native upload does: fields first, then the file part,
// whose bytes come from `writeFile(stream)` (so a large body never sits in memory).
function postMultipart(url, fields, fileName, writeFile) {
  const boundary = "----quorelTestBoundary7MA4YWxkTrZu0gW";
  return new Promise((resolve, reject) => {
    const req = request(url, { method: "POST", headers: { "content-type": `multipart/form-data; boundary=${boundary}`, "transfer-encoding": "chunked" } }, (res) => {
      let text = "";
      res.on("data", (c) => (text += c));
      res.on("end", () => resolve({ status: res.statusCode, text }));
    });
    req.on("error", reject);
    for (const [name, value] of Object.entries(fields)) req.write(`--${boundary}\r\nContent-Disposition: form-data; name="${name}"\r\n\r\n${value}\r\n`);
    req.write(`--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="${fileName}"\r\nContent-Type: application/octet-stream\r\n\r\n`);
    writeFile(req).then(() => req.end(`\r\n--${boundary}--\r\n`), reject);
  });
}

const writeBuffer = (buffer) => async (req) => {
  // Uneven pieces, so delimiter-like bytes fall across chunk edges.
  for (let at = 0; at < buffer.length; at += 7919) req.write(buffer.subarray(at, at + 7919));
};

describe("storage receiver", () => {
  it("keeps every byte of a binary file, delimiter look-alikes and CR/LF included", async () => {
    const id = await newTranscription();
    const presigned = (await api("GET", `/api/v1/transcriptions/${id}/presigned-upload`)).body;
    assert.match(presigned.url, /^http:\/\/127\.0\.0\.1:\d+\//);
    assert.equal(presigned.fields.key, presigned.object_key);
    const bytes = Buffer.alloc(300_000);
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 31 + (i >> 8)) & 0xff;
    Buffer.from("\r\n------quorelTestBoundary7MA4YWxkTrZu0g\r\n\r\n--").copy(bytes, 100_000);
    const answer = await postMultipart(presigned.url, presigned.fields, "rec.wav", writeBuffer(bytes));
    assert.equal(answer.status, 204, answer.text);
    const stored = backend.storage.get(presigned.object_key);
    assert.equal(stored.filename, "rec.wav");
    assert.equal(stored.size, bytes.length);
    assert.ok(readFileSync(stored.path).equals(bytes));
  });

  it("streams a one-hour recording to disk", { timeout: 600_000 }, async () => {
    const id = await newTranscription();
    const presigned = (await api("GET", `/api/v1/transcriptions/${id}/presigned-upload`)).body;
    const size = 3600 * 32_000 + 44; // 16 kHz mono 16-bit
    const digest = createHash("sha256");
    const answer = await postMultipart(presigned.url, presigned.fields, "hour.wav", async (req) => {
      const block = Buffer.alloc(1 << 20);
      for (let sent = 0; sent < size; ) {
        const piece = block.subarray(0, Math.min(block.length, size - sent));
        piece.fill(sent & 0xff);
        digest.update(piece);
        sent += piece.length;
        if (!req.write(piece)) await new Promise((resolve) => req.once("drain", resolve));
      }
    });
    assert.equal(answer.status, 204, answer.text);
    const stored = backend.storage.get(presigned.object_key);
    assert.equal(stored.size, size);
    const onDisk = createHash("sha256");
    onDisk.update(readFileSync(stored.path));
    assert.equal(onDisk.digest("hex"), digest.digest("hex"));
  });

  it("refuses a used or forged grant and answers the storage knob's status", async () => {
    const id = await newTranscription();
    const presigned = (await api("GET", `/api/v1/transcriptions/${id}/presigned-upload`)).body;
    assert.equal((await postMultipart(presigned.url, { ...presigned.fields, token: "forged" }, "a.wav", writeBuffer(Buffer.from("x")))).status, 403);
    backend.config.storageStatus = 503;
    const refused = await postMultipart(presigned.url, presigned.fields, "a.wav", writeBuffer(Buffer.from("x")));
    assert.equal(refused.status, 503);
    assert.equal(backend.storage.get(presigned.object_key), null);
  });
});

describe("asynchronous transcription", () => {
  async function upload(id, bytes = Buffer.from("RIFF....WAVE")) {
    const presigned = (await api("GET", `/api/v1/transcriptions/${id}/presigned-upload`)).body;
    assert.equal((await postMultipart(presigned.url, presigned.fields, "a.wav", writeBuffer(bytes))).status, 204);
    return presigned.object_key;
  }

  it("moves the record from pending to completed with the final transcript; the wait answers 408 until then", async () => {
    const id = await newTranscription();
    assert.equal((await api("POST", `/api/v1/transcriptions/${id}/wait-for-async-transcription`)).status, 408);
    const key = await upload(id);
    backend.config.scriptedTranscript = "The final words.";
    const trigger = await api("POST", `/api/v1/transcriptions/${id}/async-transcription-bucket`, { object_key: key, params: { language_hints: ["en"] }, duration_ms: 4200 });
    assert.equal(trigger.status, 200);
    assert.equal((await api("POST", `/api/v1/transcriptions/${id}/wait-for-async-transcription`)).status, 200);
    const record = (await api("GET", `/api/v1/transcriptions/${id}`)).body.transcription;
    assert.equal(record.async_transcription_status, "completed");
    assert.equal(record.tokens.map((t) => t.text).join(""), "The final words.");
    assert.equal(record.recording_duration_ms, 4200);
    assert.deepEqual(record.parameters, { language_hints: ["en"] });
    // A second first trigger is refused; the redo trigger runs again.
    assert.equal((await api("POST", `/api/v1/transcriptions/${id}/async-transcription-bucket`, { object_key: key, params: {}, duration_ms: 0 })).status, 409);
    const again = await upload(id);
    assert.equal((await api("POST", `/api/v1/transcriptions/${id}/redo-async-transcription-bucket`, { object_key: again, params: {}, duration_ms: 0 })).status, 200);
  });

  it("answers the failure knobs", async () => {
    const id = await newTranscription();
    backend.config.presignStatus = 500;
    assert.equal((await api("GET", `/api/v1/transcriptions/${id}/presigned-upload`)).status, 500);
    backend.config.presignStatus = null;
    const key = await upload(id);
    assert.equal((await api("POST", `/api/v1/transcriptions/${id}/async-transcription-bucket`, { object_key: "transcriptions/other/x", params: {}, duration_ms: 0 })).status, 400);
    backend.config.triggerStatus = 502;
    assert.equal((await api("POST", `/api/v1/transcriptions/${id}/async-transcription-bucket`, { object_key: key, params: {}, duration_ms: 0 })).status, 502);
    backend.config.triggerStatus = null;
    backend.config.transcriptionFails = true;
    assert.equal((await api("POST", `/api/v1/transcriptions/${id}/async-transcription-bucket`, { object_key: key, params: {}, duration_ms: 0 })).status, 200);
    assert.equal((await api("POST", `/api/v1/transcriptions/${id}/wait-for-async-transcription`)).status, 500);
    assert.equal((await api("GET", `/api/v1/transcriptions/${id}`)).body.transcription.async_transcription_status, "failed");
  });

  const haveRecogniser = ["pocketsphinx_continuous", "espeak-ng", "sox"].every((tool) => spawnSync("sh", ["-c", `command -v ${tool}`]).status === 0);
  it("recognises the uploaded speech by default", { skip: !haveRecogniser && "needs pocketsphinx, espeak-ng and sox", timeout: 60_000 }, async () => {
    const dir = mkdtempSync(join(tmpdir(), "speech-"));
    try {
      const wav = join(dir, "speech.wav");
      execFileSync("espeak-ng", ["-s", "130", "-w", wav, "we are testing the recording today"]);
      backend.config.transcriptionMode = "pocketsphinx";
      backend.config.waitTimeoutMs = 30_000;
      const id = await newTranscription();
      const key = await upload(id, readFileSync(wav));
      assert.equal((await api("POST", `/api/v1/transcriptions/${id}/async-transcription-bucket`, { object_key: key, params: {}, duration_ms: 0 })).status, 200);
      assert.equal((await api("POST", `/api/v1/transcriptions/${id}/wait-for-async-transcription`)).status, 200);
      const text = (await api("GET", `/api/v1/transcriptions/${id}`)).body.transcription.tokens.map((t) => t.text).join("");
      assert.match(text, /\btesting\b/, text);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
