// Context extraction from a file: a binary-safe multipart reader, the format checked against the
// bytes, and "terms" and "general" entries picked out of the document's text the way the text
// endpoint does (capitalised words stand in for what a language model would choose).
import { inflateRawSync } from "node:zlib";
import { badRequest, json, ok } from "./http.mjs";

export const EXTRACTION_FORMATS = ["txt", "md", "pdf", "docx"];

/**
 * The parts of a multipart/form-data body: [{name, filename?, contentType?, data: Buffer}].
 * Throws on a body that is not well formed.
 * @param {Buffer} body @param {string} contentType
 */
export function parseMultipart(body, contentType) {
  const m = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType);
  if (!m) throw new Error("multipart body without a boundary");
  const delimiter = Buffer.from(`--${m[1] ?? m[2].trim()}`);
  const parts = [];
  let at = body.indexOf(delimiter);
  if (at < 0) throw new Error("multipart body without its first boundary");
  for (;;) {
    at += delimiter.length;
    if (body.subarray(at, at + 2).toString("latin1") === "--") return parts;
    if (body.subarray(at, at + 2).toString("latin1") !== "\r\n") throw new Error("malformed boundary line");
    at += 2;
    const headerEnd = body.indexOf("\r\n\r\n", at, "latin1");
    if (headerEnd < 0) throw new Error("part without a header end");
    const headers = Object.fromEntries(
      body
        .subarray(at, headerEnd)
        .toString("utf8")
        .split("\r\n")
        .map((line) => [line.slice(0, line.indexOf(":")).trim().toLowerCase(), line.slice(line.indexOf(":") + 1).trim()]),
    );
    const next = body.indexOf(Buffer.concat([Buffer.from("\r\n"), delimiter]), headerEnd + 4);
    if (next < 0) throw new Error("part without a closing boundary");
    const disposition = headers["content-disposition"] ?? "";
    const name = /\bname="([^"]*)"/.exec(disposition)?.[1];
    if (name === undefined) throw new Error("part without a name");
    const filename = /\bfilename="([^"]*)"/.exec(disposition)?.[1];
    parts.push({ name, filename, contentType: headers["content-type"], data: body.subarray(headerEnd + 4, next) });
    at = next + 2;
  }
}

// The text of word/document.xml inside a .docx (a zip archive), paragraphs on their own lines.
function docxText(data) {
  for (let at = 0; at + 30 <= data.length; ) {
    if (data.readUInt32LE(at) !== 0x04034b50) break;
    const method = data.readUInt16LE(at + 8);
    const size = data.readUInt32LE(at + 18);
    const nameLength = data.readUInt16LE(at + 26);
    const extraLength = data.readUInt16LE(at + 28);
    const name = data.subarray(at + 30, at + 30 + nameLength).toString("utf8");
    const start = at + 30 + nameLength + extraLength;
    const content = data.subarray(start, start + size);
    if (name === "word/document.xml") {
      const xml = (method === 8 ? inflateRawSync(content) : content).toString("utf8");
      return xml.replace(/<\/w:p>/g, "\n").replace(/<[^>]+>/g, "");
    }
    at = start + size;
  }
  throw new Error("not a Word document: word/document.xml is missing");
}

// The strings a simple PDF shows with its text operators.
function pdfText(data) {
  const source = data.toString("latin1");
  return [...source.matchAll(/\(((?:\\.|[^\\)])*)\)\s*Tj/g)].map((m) => m[1].replace(/\\(.)/g, "$1")).join("\n");
}

/** The document's text, after checking that its bytes are of the declared format. */
export function documentText(format, data) {
  if (format === "pdf") {
    if (data.subarray(0, 5).toString("latin1") !== "%PDF-") throw new Error("the file is not a PDF document");
    return pdfText(data);
  }
  if (format === "docx") {
    if (data.readUInt32LE(0) !== 0x04034b50) throw new Error("the file is not a Word document");
    return docxText(data);
  }
  const text = new TextDecoder("utf-8", { fatal: true }).decode(data);
  if (text.includes("\u0000")) throw new Error("the file is not text");
  return text;
}

/** Capitalised words, each once, in order of appearance. */
export const pickTerms = (text) => [...new Set(text.match(/(?<![\p{L}\p{N}_])\p{Lu}[\p{L}\p{N}_-]+/gu) ?? [])];

/** @param {{ user: any, rawBody?: Buffer, contentType?: string }} ctx */
function extractFromFile({ user, rawBody, contentType }) {
  if (!rawBody || !String(contentType).startsWith("multipart/form-data")) return badRequest("a multipart/form-data body is required");
  let parts;
  try {
    parts = parseMultipart(rawBody, String(contentType));
  } catch (error) {
    return badRequest(`malformed multipart body: ${error.message}`);
  }
  const field = (name) => parts.find((p) => p.name === name);
  const file = field("file");
  const organizationId = field("organization_id")?.data.toString("utf8");
  const format = field("file_format")?.data.toString("utf8");
  if (!file || file.filename === undefined) return badRequest("file is required");
  if (!organizationId) return badRequest("organization_id is required");
  if (!user.memberships.some((m) => m.organization_id === organizationId)) return json(403, { detail: "Not a member of this organization." });
  if (!EXTRACTION_FORMATS.includes(format)) return badRequest(`file_format must be one of ${EXTRACTION_FORMATS.join(", ")}`);
  let text;
  try {
    text = documentText(format, file.data);
  } catch (error) {
    return json(422, { detail: `Unreadable ${format} file: ${error.message}` });
  }
  const heading = text.split("\n").map((l) => l.replace(/^#+\s*/, "").trim()).find(Boolean);
  const general = [{ key: "document", value: file.filename }, ...(heading ? [{ key: "topic", value: heading }] : [])];
  return ok({ terms: pickTerms(text), general });
}

/** Routes of this file, in the form of api.mjs's table. */
export const EXTRACTION_ROUTES = [{ origin: "regional", method: "POST", path: "/api/v1/llm/extract-context/file", auth: true, handle: extractFromFile }];
