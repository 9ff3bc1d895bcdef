// The stand-in's object storage: the presigned-upload answer points at a loopback address where a
// multipart form POST (form fields first, then the file) is received binary-safe and streamed to a
// file on disk, so recordings of any length pass without being held in memory or decoded as text.
import { randomUUID } from "node:crypto";
import { createWriteStream, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const STORAGE_PREFIX = "/__storage/";
const UPLOAD_PATH = `${STORAGE_PREFIX}upload`;
const MAX_HEADER_BYTES = 16 * 1024;
const MAX_FIELD_BYTES = 64 * 1024;

function boundaryOf(contentType) {
  const m = /boundary=(?:"([^"]+)"|([^;\s]+))/i.exec(contentType ?? "");
  return m ? (m[1] ?? m[2]) : null;
}

function partHeaders(text) {
  const headers = {};
  for (const line of text.split("\r\n")) {
    const i = line.indexOf(":");
    if (i > 0) headers[line.slice(0, i).trim().toLowerCase()] = line.slice(i + 1).trim();
  }
  const disposition = headers["content-disposition"] ?? "";
  const name = /\bname="([^"]*)"/i.exec(disposition)?.[1] ?? null;
  const filename = /\bfilename="([^"]*)"/i.exec(disposition)?.[1] ?? null;
  return { headers, name, filename };
}

/**
 * Streams a multipart body: text fields are collected, file parts go to `openFile(part)`'s stream.
 * Resolves {fields, files: [{name, filename, size, path}]} or rejects on a malformed body.
 */
export function receiveMultipart(req, boundary, openFile) {
  const delimiter = Buffer.from(`\r\n--${boundary}`);
  return new Promise((resolve, reject) => {
    const fields = {};
    const files = [];
    // The body starts with "--boundary" without the leading CRLF: prepend one so every delimiter looks alike.
    let buffer = Buffer.from("\r\n");
    let state = "preamble"; // → "headers" → "body" → ("headers" | "done")
    let part = null;
    let fieldChunks = [];
    let fieldSize = 0;
    let failed = false;
    const pendingWrites = [];

    const fail = (error) => {
      if (failed) return;
      failed = true;
      part?.stream?.destroy();
      req.resume();
      reject(error);
    };

    const emitBody = (bytes) => {
      if (!bytes.length) return;
      if (part.stream) {
        part.size += bytes.length;
        if (!part.stream.write(bytes)) {
          // Wait for the disk; a part that ends meanwhile finishes instead of draining.
          const stream = part.stream;
          req.pause();
          const go = () => {
            stream.off("drain", go);
            stream.off("finish", go);
            req.resume();
          };
          stream.on("drain", go);
          stream.on("finish", go);
        }
      } else {
        fieldSize += bytes.length;
        if (fieldSize > MAX_FIELD_BYTES) return fail(new Error(`form field ${part.name} too large`));
        fieldChunks.push(bytes);
      }
    };

    const endPart = () => {
      if (part.stream) {
        const stream = part.stream;
        pendingWrites.push(new Promise((done, bad) => stream.end((error) => (error ? bad(error) : done()))));
        files.push({ name: part.name, filename: part.filename, size: part.size, path: part.path });
      } else if (part.name !== null) {
        fields[part.name] = Buffer.concat(fieldChunks).toString("utf8");
      }
      part = null;
      fieldChunks = [];
      fieldSize = 0;
    };

    const step = () => {
      for (;;) {
        if (state === "preamble" || state === "body") {
          const at = buffer.indexOf(delimiter);
          if (at < 0) {
            // Keep enough bytes to find a delimiter split across chunks.
            const keep = Math.min(buffer.length, delimiter.length + 1);
            if (state === "body") emitBody(buffer.subarray(0, buffer.length - keep));
            buffer = buffer.subarray(buffer.length - keep);
            return;
          }
          if (state === "body") {
            emitBody(buffer.subarray(0, at));
            endPart();
          }
          const after = buffer.subarray(at + delimiter.length);
          if (after.length < 2) {
            buffer = buffer.subarray(at);
            if (state === "body") state = "preamble";
            return;
          }
          if (after[0] === 0x2d && after[1] === 0x2d) {
            state = "done";
            buffer = Buffer.alloc(0);
            return;
          }
          buffer = after;
          state = "headers";
        }
        if (state === "headers") {
          const end = buffer.indexOf("\r\n\r\n");
          if (end < 0) {
            if (buffer.length > MAX_HEADER_BYTES) return fail(new Error("part headers too large"));
            return;
          }
          // The line break right after the delimiter starts the headers.
          const { name, filename } = partHeaders(buffer.subarray(0, end).toString("utf8"));
          part = { name, filename, size: 0, stream: null, path: null };
          if (filename !== null) {
            const opened = openFile(part);
            part.path = opened.path;
            part.stream = opened.stream;
          }
          buffer = buffer.subarray(end + 4);
          state = "body";
        }
        if (state === "done") return;
      }
    };

    req.on("data", (chunk) => {
      if (failed || state === "done") return;
      buffer = buffer.length ? Buffer.concat([buffer, chunk]) : chunk;
      step();
    });
    req.on("end", () => {
      if (failed) return;
      if (state !== "done") return fail(new Error("multipart body ended before its closing delimiter"));
      Promise.all(pendingWrites).then(() => resolve({ fields, files }), fail);
    });
    req.on("error", fail);
  });
}

/** Uploaded objects by key, kept as files in a folder of their own. */
export class ObjectStorage {
  constructor(dir) {
    this.ownsDir = !dir;
    this.dir = dir ?? mkdtempSync(join(tmpdir(), "quorel-storage-"));
    /** @type {Map<string, {key: string, path: string, size: number, filename: string, fields: Record<string,string>, at: string}>} */
    this.objects = new Map();
    /** Presigned uploads handed out and not used yet: token → object key. */
    this.grants = new Map();
  }

  /** The presigned-upload answer for one transcription. */
  presign(origin, transcriptionId) {
    const objectKey = `transcriptions/${transcriptionId}/${randomUUID()}`;
    const token = randomUUID();
    this.grants.set(token, objectKey);
    return { url: `${origin}${UPLOAD_PATH}`, fields: { key: objectKey, token }, object_key: objectKey };
  }

  get(key) {
    return this.objects.get(key) ?? null;
  }

  list() {
    return [...this.objects.values()];
  }

  /** Handles a request under STORAGE_PREFIX; `config.storageStatus` forces a failure status. */
  async handle(req, res, url, config) {
    const reply = (status, text) => {
      res.writeHead(status, { "content-type": "text/plain; charset=utf-8", "content-length": Buffer.byteLength(text), "access-control-allow-origin": "*" });
      res.end(text);
    };
    if (url.pathname !== UPLOAD_PATH || req.method !== "POST") {
      req.resume();
      return reply(404, "no such storage address");
    }
    const boundary = boundaryOf(req.headers["content-type"]);
    if (!boundary) {
      req.resume();
      return reply(400, "expected a multipart/form-data body");
    }
    let received;
    try {
      received = await receiveMultipart(req, boundary, () => {
        const path = join(this.dir, randomUUID());
        return { path, stream: createWriteStream(path) };
      });
    } catch (error) {
      return reply(400, String(error.message ?? error));
    }
    const discard = () => received.files.forEach((f) => rmSync(f.path, { force: true }));
    if (config.storageStatus) {
      discard();
      return reply(config.storageStatus, "storage refused the upload");
    }
    const key = received.fields.key;
    const file = received.files.find((f) => f.name === "file");
    if (!key || this.grants.get(received.fields.token) !== key) {
      discard();
      return reply(403, "invalid or used upload grant");
    }
    if (!file) {
      discard();
      return reply(400, "no file part named file");
    }
    this.grants.delete(received.fields.token);
    this.objects.set(key, { key, path: file.path, size: file.size, filename: file.filename, fields: received.fields, at: new Date().toISOString() });
    res.writeHead(204, { "access-control-allow-origin": "*" });
    res.end();
  }

  remove() {
    if (this.ownsDir) rmSync(this.dir, { recursive: true, force: true });
  }
}
