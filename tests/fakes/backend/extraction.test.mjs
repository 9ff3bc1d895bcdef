// The stand-in's file extraction: bytes survive the multipart reader, the declared format is
// checked against the bytes, and tests can make it fail.
import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import { deflateRawSync } from "node:zlib";
import { after, before, beforeEach, describe, it } from "node:test";
import { startBackend } from "./server.mjs";

let backend;
let token;
before(async () => {
  backend = await startBackend();
});
after(() => backend.close());
beforeEach(async () => {
  backend.reset();
  const verifier = randomBytes(28).toString("hex");
  const challenge = createHash("sha256").update(verifier).digest("base64url");
  const query = new URLSearchParams({ response_type: "code", client_id: "MobileApp", redirect_uri: "quorel://auth-redirect", code_challenge: challenge, code_challenge_method: "S256", state: "s" });
  const code = new URL((await fetch(`${backend.origins.global}/o/authorize/?${query}`, { redirect: "manual" })).headers.get("location")).searchParams.get("code");
  const form = { grant_type: "authorization_code", code, redirect_uri: "quorel://auth-redirect", client_id: "MobileApp", code_verifier: verifier };
  token = (await (await fetch(`${backend.origins.global}/o/token/`, { method: "POST", body: new URLSearchParams(form) })).json()).access_token;
});

function extract(name, bytes, format, organizationId = "org-personal") {
  const body = new FormData();
  body.append("file", new Blob([bytes]), name);
  body.append("organization_id", organizationId);
  body.append("file_format", format);
  return fetch(`${backend.origins.regional}/api/v1/llm/extract-context/file`, { method: "POST", headers: { authorization: `Bearer ${token}` }, body });
}

// A .docx reduced to what matters here: a zip whose word/document.xml is deflated.
function docx(paragraphs) {
  const xml = Buffer.from(`<w:document><w:body>${paragraphs.map((p) => `<w:p><w:r><w:t>${p}</w:t></w:r></w:p>`).join("")}</w:body></w:document>`);
  const data = deflateRawSync(xml);
  const name = Buffer.from("word/document.xml");
  const header = Buffer.alloc(30);
  header.writeUInt32LE(0x04034b50, 0);
  header.writeUInt16LE(20, 4);
  header.writeUInt16LE(8, 8);
  header.writeUInt32LE(data.length, 18);
  header.writeUInt32LE(xml.length, 22);
  header.writeUInt16LE(name.length, 26);
  return Buffer.concat([header, name, data]);
}

// A PDF whose binary comment and stream hold every byte value: a reader that decodes as text breaks it.
const pdf = Buffer.concat([
  Buffer.from("%PDF-1.4\n%"),
  Buffer.from(Array.from({ length: 256 }, (_, i) => i)),
  Buffer.from("\nBT (Quarterly Review with Helsinki Office) Tj ET\n%%EOF\n", "latin1"),
]);

describe("file extraction", () => {
  for (const [label, name, bytes, format, terms] of [
    ["a PDF with binary bytes", "Notes.PDF", pdf, "pdf", ["Quarterly", "Review", "Helsinki", "Office"]],
    ["a Word document", "brief.docx", docx(["Kickoff with Amoxicillin team", "Ask Metformin Lab"]), "docx", ["Kickoff", "Amoxicillin", "Ask", "Metformin", "Lab"]],
    ["Markdown", "plan.md", Buffer.from("# Launch Plan\nTalk to Zoë and Zoë again"), "md", ["Launch", "Plan", "Talk", "Zoë"]],
  ]) {
    it(`returns terms and general entries for ${label}`, async () => {
      const res = await extract(name, bytes, format);
      assert.equal(res.status, 200);
      const answer = await res.json();
      assert.deepEqual(answer.terms, terms);
      assert.deepEqual(answer.general[0], { key: "document", value: name });
    });
  }

  for (const [label, name, bytes, format, status] of [
    ["a text file declared as PDF", "fake.pdf", Buffer.from("hello"), "pdf", 422],
    ["a PDF declared as Word", "x.docx", pdf, "docx", 422],
    ["binary bytes declared as text", "x.txt", Buffer.from([0xff, 0xfe, 0x00]), "txt", 422],
    ["an unknown format", "x.rtf", Buffer.from("{\\rtf1}"), "rtf", 400],
  ]) {
    it(`refuses ${label}`, async () => assert.equal((await extract(name, bytes, format)).status, status));
  }

  it("refuses an organization the user is not a member of, and a caller without a token", async () => {
    assert.equal((await extract("a.txt", Buffer.from("A"), "txt", "org-other")).status, 403);
    token = "nope";
    assert.equal((await extract("a.txt", Buffer.from("A"), "txt")).status, 401);
  });

  it("fails on demand through a knob", async () => {
    backend.addKnob({ match: { path: "/api/v1/llm/extract-context/file" }, answer: { status: 500, json: { detail: "model down" } }, times: 1 });
    assert.equal((await extract("a.txt", Buffer.from("Alpha"), "txt")).status, 500);
    assert.equal((await extract("a.txt", Buffer.from("Alpha"), "txt")).status, 200);
  });
});
