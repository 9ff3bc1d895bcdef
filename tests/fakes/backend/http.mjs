// Small HTTP helpers of the back-end stand-in: body reading, answers, path patterns.
// Plain ESM with JSDoc types, no packages: it starts in a few milliseconds under Node 20.

/** @typedef {{ status: number, headers?: Record<string, string>, body?: unknown, raw?: string }} Answer */

const LOOPBACK = new Set(["127.0.0.1", "::1", "::ffff:127.0.0.1"]);

/** @param {import("node:http").IncomingMessage} req */
export function isLoopback(req) {
  return LOOPBACK.has(req.socket.remoteAddress ?? "");
}

/** Reads the whole request body as text (or, with `bytes`, as the Buffer received). */
export function readBody(req, limit = 5 * 1024 * 1024, bytes = false) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on("data", (chunk) => {
      size += chunk.length;
      if (size > limit) {
        reject(new Error("request body too large"));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on("end", () => resolve(bytes ? Buffer.concat(chunks) : Buffer.concat(chunks).toString("utf8")));
    req.on("error", reject);
  });
}

/**
 * The body as the stand-in understands it: JSON, a form, or the text itself. A body declared
 * JSON that does not parse is reported, so a handler can answer 400 instead of guessing.
 */
export function decodeBody(text, contentType = "") {
  if (text === "") return { value: undefined };
  if (contentType.includes("application/json")) {
    try {
      return { value: JSON.parse(text) };
    } catch (error) {
      return { value: text, invalid: String(error) };
    }
  }
  if (contentType.includes("application/x-www-form-urlencoded")) return { value: Object.fromEntries(new URLSearchParams(text)) };
  return { value: text };
}

export const CORS_HEADERS = {
  "access-control-allow-origin": "*",
  "access-control-allow-methods": "GET, POST, PUT, PATCH, DELETE, OPTIONS",
  "access-control-allow-headers": "*",
  "access-control-expose-headers": "*",
  "access-control-max-age": "600",
};

/** @param {import("node:http").ServerResponse} res @param {Answer} answer */
export function send(res, answer) {
  const headers = { ...CORS_HEADERS, ...(answer.headers ?? {}) };
  let payload = "";
  if (answer.raw !== undefined) payload = answer.raw;
  else if (answer.body !== undefined && answer.status !== 204) {
    payload = JSON.stringify(answer.body);
    headers["content-type"] ??= "application/json";
  }
  headers["content-length"] = String(Buffer.byteLength(payload));
  res.writeHead(answer.status, headers);
  res.end(payload);
}

export const json = (status, body) => ({ status, body });
export const ok = (body = {}) => ({ status: 200, body });
export const noContent = () => ({ status: 204 });
export const notFound = (detail = "Not found.") => ({ status: 404, body: { detail } });
export const badRequest = (detail) => ({ status: 400, body: { detail } });

/**
 * Compiles "/api/v1/projects/:id" into a matcher giving { id } for "/api/v1/projects/p1".
 * A trailing slash is significant, as it is for the real paths.
 */
export function compilePath(pattern) {
  const names = [];
  const source = pattern
    .split("/")
    .map((part) => {
      if (part.startsWith(":")) {
        names.push(part.slice(1));
        return "([^/]+)";
      }
      return part.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
    })
    .join("/");
  const re = new RegExp(`^${source}$`);
  return (path) => {
    const m = re.exec(path);
    if (!m) return null;
    return Object.fromEntries(names.map((n, i) => [n, decodeURIComponent(m[i + 1])]));
  };
}
