// A loopback stand-in of the error-report service: it takes the envelopes the program posts (the
// front end's bug reports, the native client's events and sessions) to
// /api/<project>/envelope/?sentry_key=<public key>&..., keeps them, and answers each with its event
// id, or with a chosen failure. Plain Node 20 ESM.
import { createServer } from "node:http";

const ENVELOPE_PATH = /^\/api\/(\d+)\/envelope\/$/;
const MAX_BODY = 20 * 1024 * 1024;

/**
 * Starts the stand-in. `fail` (a status, or null) makes every following post answer that status.
 * `envelopes` holds each accepted post: {project, publicKey, header, items: [{header, payload}]}
 * with the JSON lines parsed (a line that is not JSON is kept as text).
 */
export async function startErrorReports({ port = 47805, host = "127.0.0.1", publicKey = "publickey" } = {}) {
  const envelopes = [];
  let failStatus = null;
  const server = createServer((req, res) => {
    const url = new URL(req.url, `http://${host}`);
    const envelope = ENVELOPE_PATH.exec(url.pathname);
    if (!envelope) return end(res, 404, { detail: "not found" });
    if (req.method !== "POST") return end(res, 405, { detail: "method not allowed" });
    const key = url.searchParams.get("sentry_key") ?? /sentry_key=([^,\s]+)/.exec(req.headers["x-sentry-auth"] ?? "")?.[1];
    if (key !== publicKey) return end(res, 401, { detail: "unknown public key" });
    const chunks = [];
    let size = 0;
    req.on("data", (chunk) => {
      size += chunk.length;
      if (size <= MAX_BODY) chunks.push(chunk);
    });
    req.on("end", () => {
      if (size > MAX_BODY) return end(res, 413, { detail: "envelope too large" });
      if (failStatus !== null) return end(res, failStatus, { detail: "error-report service unavailable" });
      const lines = Buffer.concat(chunks).toString("utf8").split("\n");
      const parse = (line) => {
        try {
          return JSON.parse(line);
        } catch {
          return line;
        }
      };
      const header = parse(lines[0] ?? "");
      const items = [];
      for (let i = 1; i + 1 < lines.length; i += 2) items.push({ header: parse(lines[i]), payload: parse(lines[i + 1]) });
      envelopes.push({ project: envelope[1], publicKey: key, header, items });
      end(res, 200, { id: typeof header === "object" && header?.event_id ? header.event_id : null });
    });
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, resolve);
  });
  const bound = server.address().port;
  return {
    url: `http://${host}:${bound}`,
    port: bound,
    /** The address the program is built with, pointing here. */
    dsn: `http://${publicKey}@${host}:${bound}/1`,
    envelopes,
    /** The user feedback items received (the bug reports). */
    feedback: () => envelopes.flatMap((e) => e.items.filter((i) => i.header?.type === "feedback").map((i) => i.payload)),
    fail(status) {
      failStatus = status;
    },
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}

function end(res, status, body) {
  res.writeHead(status, { "content-type": "application/json" });
  res.end(JSON.stringify(body));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const port = Number(process.env.QUOREL_FAKE_ERROR_REPORTS_PORT ?? 47805);
  const service = await startErrorReports({ port });
  console.log(`fake error-report service ready ${service.url}`);
}
