#!/usr/bin/env node
// Local stand-in of the real-time recognition service, on loopback.
//
//   node tests/fakes/recognition/server.mjs [--port 47803] [--host 127.0.0.1]
//        [--mode scripted|live] [--script FILE.json] [--accept-any-key]
//
// WebSocket: ws://HOST:PORT/transcribe-websocket (see README.md for the protocol and the scripts).
// Control (HTTP, same port): GET /health, GET|DELETE /control/sessions, PUT /control/script,
// POST /control/keys. The key secret comes from $QUOREL_STANDIN_KEY_SECRET (keys.mjs).
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { pathToFileURL } from "node:url";
import { issueKey, keySecret } from "./keys.mjs";
import { DEFAULT_RECOGNISER } from "./live.mjs";
import { DEFAULT_SCRIPT } from "./scripted.mjs";
import { RecognitionSession } from "./session.mjs";
import { acceptWebSocket } from "./websocket.mjs";

export const DEFAULT_PORT = 47803;
export const WEBSOCKET_PATH = "/transcribe-websocket";
const MAX_CONTROL_BODY = 1024 * 1024;

function readBody(req) {
  return new Promise((resolve, reject) => {
    const parts = [];
    let size = 0;
    req.on("data", (chunk) => {
      size += chunk.length;
      if (size > MAX_CONTROL_BODY) {
        reject(new Error("body too large"));
        req.destroy();
      } else parts.push(chunk);
    });
    req.on("end", () => resolve(Buffer.concat(parts).toString("utf8")));
    req.on("error", reject);
  });
}

function answer(res, status, body) {
  const text = JSON.stringify(body);
  res.writeHead(status, { "content-type": "application/json", "content-length": Buffer.byteLength(text) });
  res.end(text);
}

/**
 * Starts the stand-in. options: {port (0 = any free port), host, mode, script (the default
 * script), queue (scripts for the next sessions, in order), secret, acceptAnyKey,
 * recogniserCommand, onSend(sessionId, message): called with every message a session sends, as
 * it is handed to the connection (a benchmark notes what was sent when)}. Resolves {url, port,
 * sessions, setScript, issueKey, close}.
 */
export async function startRecognitionStandIn(options = {}) {
  const host = options.host ?? "127.0.0.1";
  const mode = options.mode ?? "scripted";
  if (mode !== "scripted" && mode !== "live") throw new Error(`unknown mode ${mode}`);
  const secret = options.secret ?? keySecret();
  let defaultScript = options.script ?? DEFAULT_SCRIPT;
  let queue = [...(options.queue ?? [])];
  const sessions = [];
  const usedKeys = new Map();
  const connections = new Set();

  const sessionOptions = {
    mode,
    secret,
    acceptAnyKey: Boolean(options.acceptAnyKey),
    usedKeys,
    recogniserCommand: options.recogniserCommand ?? DEFAULT_RECOGNISER,
    takeScript: () => (queue.length ? queue.shift() : defaultScript),
    onSend: options.onSend,
  };

  const setScript = (script, nextQueue = []) => {
    defaultScript = script ?? DEFAULT_SCRIPT;
    queue = [...nextQueue];
  };

  const server = createServer(async (req, res) => {
    try {
      const path = new URL(req.url, "http://stand-in").pathname;
      if (req.method === "GET" && path === "/health") return answer(res, 200, { ok: true, mode });
      if (path === "/control/sessions" && req.method === "GET") return answer(res, 200, sessions.map((s) => s.record));
      if (path === "/control/sessions" && req.method === "DELETE") {
        sessions.length = 0;
        return answer(res, 200, { ok: true });
      }
      if (path === "/control/script" && req.method === "PUT") {
        const body = JSON.parse((await readBody(req)) || "{}");
        setScript(body.script, body.queue);
        return answer(res, 200, { ok: true });
      }
      if (path === "/control/keys" && req.method === "POST") {
        const body = JSON.parse((await readBody(req)) || "{}");
        return answer(res, 200, { api_key: issueKey({ organizationId: body.organization_id, secret }) });
      }
      return answer(res, 404, { error: "not found" });
    } catch (error) {
      return answer(res, 400, { error: String(error?.message ?? error) });
    }
  });

  server.on("upgrade", (req, socket, head) => {
    const path = new URL(req.url, "http://stand-in").pathname;
    // The back-end stand-in may hand out the bare origin as the service's address.
    if (path !== WEBSOCKET_PATH && path !== "/") {
      socket.end("HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    const conn = acceptWebSocket(req, socket, head);
    if (!conn) return;
    connections.add(socket);
    socket.on("close", () => connections.delete(socket));
    sessions.push(new RecognitionSession(conn, sessions.length + 1, sessionOptions));
  });

  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(options.port ?? DEFAULT_PORT, host, resolve);
  });
  const port = server.address().port;

  return {
    url: `ws://${host}:${port}${WEBSOCKET_PATH}`,
    httpUrl: `http://${host}:${port}`,
    port,
    mode,
    /** Records of the sessions so far (see session.mjs). */
    get sessions() {
      return sessions.map((s) => s.record);
    },
    setScript,
    issueKey: (organizationId) => issueKey({ organizationId, secret }),
    close: () =>
      new Promise((resolve) => {
        for (const socket of connections) socket.destroy();
        server.close(() => resolve());
      }),
  };
}

function parseArgs(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${arg} needs a value`);
      return argv[++i];
    };
    if (arg === "--port") options.port = Number(value());
    else if (arg === "--host") options.host = value();
    else if (arg === "--mode") options.mode = value();
    else if (arg === "--script") options.script = JSON.parse(readFileSync(value(), "utf8"));
    else if (arg === "--accept-any-key") options.acceptAnyKey = true;
    else if (arg === "--recogniser") options.recogniserCommand = value();
    else throw new Error(`unknown argument ${arg}`);
  }
  if (options.port !== undefined && !(Number.isInteger(options.port) && options.port >= 0 && options.port < 65536)) throw new Error("--port must be 0 to 65535");
  return options;
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) {
  let options;
  try {
    options = parseArgs(process.argv.slice(2));
  } catch (error) {
    console.error(`recognition stand-in: ${error.message}`);
    process.exit(2);
  }
  const standIn = await startRecognitionStandIn(options);
  console.log(`recognition stand-in (${standIn.mode}) listening on ${standIn.url}`);
  const stop = () => standIn.close().then(() => process.exit(0));
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);
}
