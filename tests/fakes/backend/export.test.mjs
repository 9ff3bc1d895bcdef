// The stand-in's export answers: real files a saved download can be compared with.
import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import { inflateRawSync } from "node:zlib";
import { after, before, describe, it } from "node:test";
import { startBackend } from "./server.mjs";

let backend;
let token;
before(async () => {
  backend = await startBackend();
  const verifier = randomBytes(28).toString("hex");
  const challenge = createHash("sha256").update(verifier).digest("base64url");
  const query = new URLSearchParams({ response_type: "code", client_id: "MobileApp", redirect_uri: "quorel://auth-redirect", code_challenge: challenge, code_challenge_method: "S256", state: "s" });
  const code = new URL((await fetch(`${backend.origins.global}/o/authorize/?${query}`, { redirect: "manual" })).headers.get("location")).searchParams.get("code");
  const answer = await fetch(`${backend.origins.global}/o/token/`, {
    method: "POST",
    headers: { "content-type": "application/x-www-form-urlencoded" },
    body: new URLSearchParams({ grant_type: "authorization_code", code, redirect_uri: "quorel://auth-redirect", client_id: "MobileApp", code_verifier: verifier }),
  });
  token = (await answer.json()).access_token;
  backend.data.transcriptions.push({
    id: "tx",
    name: "Call",
    organization_id: "org-personal",
    project_id: "p-personal",
    author_id: "u1",
    created_at: "2026-01-07T10:00:00Z",
    transcription_type: "translation",
    async_transcription_status: "completed",
    recording_duration_ms: 5000,
    tokens: [
      { text: "Hello", start_ms: 65000, end_ms: 65400, speaker: "1", language: "en", translation_status: "original" },
      { text: "Hola", speaker: "1", language: "es", translation_status: "translation" },
      { text: " (ok) ñ", start_ms: 3725400, end_ms: 3725900, speaker: "2", language: "en", translation_status: "original" },
    ],
    speaker_names: { 1: "Ana" },
    parameters: {},
    tag_ids: [],
    analysis_results: [],
  });
});
after(() => backend.close());

const exportAs = (body) =>
  fetch(`${backend.origins.regional}/api/v1/transcriptions/tx/export`, {
    method: "POST",
    headers: { "x-access-token": `Bearer ${token}`, "content-type": "application/json" },
    body: JSON.stringify(body),
  });
const base = { speaker_labels: true, timestamps: true, language_labels: false, filename: "Call" };

describe("export", () => {
  it("composes the text from the options", async () => {
    const cases = [
      [{ ...base, format: "txt", translation: "both" }, "Call\n\n[1:05] Ana:\nHello\nHola\n\n[1:02:05] Speaker 2:\n(ok) ñ\n"],
      [{ ...base, format: "txt", timestamps: false, language_labels: true, language_label_format: "code", translation: "target_language" }, "Call\n\nAna:\n[es] Hola\n"],
      [{ ...base, format: "txt", speaker_labels: false, timestamps: false }, "Call\n\nHello\n\n(ok) ñ\n"],
    ];
    for (const [body, text] of cases) {
      const answer = await exportAs(body);
      assert.equal(answer.status, 200);
      assert.equal(await answer.text(), text, JSON.stringify(body));
    }
  });

  it("answers a PDF whose cross-reference table points at its objects", async () => {
    const bytes = Buffer.from(await (await exportAs({ ...base, format: "pdf" })).arrayBuffer());
    const text = bytes.toString("latin1");
    assert.ok(text.startsWith("%PDF-1.4\n") && text.endsWith("%%EOF\n"));
    const xref = Number(/startxref\n(\d+)/.exec(text)[1]);
    assert.ok(text.slice(xref).startsWith("xref\n"));
    const offsets = [...text.slice(xref).matchAll(/^(\d{10}) 00000 n $/gm)].map((m) => Number(m[1]));
    offsets.forEach((offset, i) => assert.ok(text.slice(offset).startsWith(`${i + 1} 0 obj`), `object ${i + 1}`));
    assert.match(text, /\(\\\(ok\\\) \xf1\) Tj/);
  });

  it("answers a Word file: a ZIP holding the document with each line", async () => {
    const bytes = Buffer.from(await (await exportAs({ ...base, format: "docx" })).arrayBuffer());
    const end = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
    const count = bytes.readUInt16LE(end + 10);
    let at = bytes.readUInt32LE(end + 16);
    const files = {};
    for (let i = 0; i < count; i++) {
      const nameLength = bytes.readUInt16LE(at + 28);
      const name = bytes.subarray(at + 46, at + 46 + nameLength).toString();
      const local = bytes.readUInt32LE(at + 42);
      const size = bytes.readUInt32LE(at + 20);
      const start = local + 30 + bytes.readUInt16LE(local + 26);
      files[name] = inflateRawSync(bytes.subarray(start, start + size)).toString();
      at += 46 + nameLength;
    }
    assert.deepEqual(Object.keys(files).sort(), ["[Content_Types].xml", "_rels/.rels", "word/document.xml"]);
    assert.match(files["word/document.xml"], /<w:t xml:space="preserve">\[1:05\] Ana:<\/w:t>/);
  });

  it("refuses an unknown format and a record of another organization", async () => {
    assert.equal((await exportAs({ ...base, format: "odt" })).status, 400);
    backend.data.transcriptions.find((t) => t.id === "tx").organization_id = "org-other";
    assert.equal((await exportAs({ ...base, format: "txt" })).status, 404);
    backend.data.transcriptions.find((t) => t.id === "tx").organization_id = "org-personal";
  });
});
