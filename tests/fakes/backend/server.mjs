#!/usr/bin/env node
// Loopback stand-in of the application back end: the OAuth endpoints and the REST interface on
// a global and a regional origin (two ports), with a request log and per-endpoint knobs that
// tests drive through an admin interface under "/__admin/" on either port.
//
//   node tests/fakes/backend/server.mjs [--global-port 47801] [--regional-port 47802] [--data file.json] [--quiet]
//                                    [--formatting tagged|plain]
//
// Ports also come from QUOREL_FAKE_BACKEND_GLOBAL_PORT / QUOREL_FAKE_BACKEND_REGIONAL_PORT; 0
// picks a free port. The line "fake backend ready global=URL regional=URL" on standard output
// says it is listening. It only ever binds 127.0.0.1.
import { createServer } from "node:http";
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";
import { ROUTES } from "./api.mjs";
import { defaultConfig, defaultData } from "./fixtures.mjs";
import { compilePath, decodeBody, isLoopback, json, notFound, readBody, send } from "./http.mjs";
import { AuthServer } from "./oauth.mjs";
import { ObjectStorage, STORAGE_PREFIX } from "./storage.mjs";
import { TranscriptionJobs } from "./transcriptionJobs.mjs";

const HOST = "127.0.0.1";
const ADMIN_PREFIX = "/__admin/";
const ORIGINS = /** @type {const} */ (["global", "regional"]);
const RECORDED_HEADERS = ["x-access-token", "authorization", "x-app-version", "x-os", "content-type"];

const compiledRoutes = ROUTES.map((route) => ({ ...route, match: compilePath(route.path) }));

/**
 * A knob forces the answer of matching requests.
 * match: {origin?, method?, path} (path may use ":name" segments); answer: {status?, json?,
 * html?, text?, malformedJson?, delayMs?, hang?, reset?}; times: how many requests it applies
 * to (absent: until cleared). An answer with only delayMs delays the normal answer.
 */
function knobAnswer(answer) {
  if (answer.malformedJson) return { status: answer.status ?? 200, headers: { "content-type": "application/json" }, raw: '{"detail": "trunc' };
  if (answer.html !== undefined) return { status: answer.status ?? 200, headers: { "content-type": "text/html; charset=utf-8" }, raw: answer.html };
  if (answer.text !== undefined) return { status: answer.status ?? 200, headers: { "content-type": "text/plain; charset=utf-8" }, raw: answer.text };
  if (answer.json !== undefined) return { status: answer.status ?? 200, body: answer.json };
  if (answer.status !== undefined) return { status: answer.status };
  return null;
}

export class FakeBackend {
  constructor({ data = defaultData(), config = {}, quiet = true } = {}) {
    this.data = structuredClone(data);
    this.config = { ...defaultConfig(), ...config };
    this.quiet = quiet;
    this.auth = new AuthServer(() => this.config);
    /** @type {any[]} */
    this.requests = [];
    /** @type {any[]} */
    this.knobs = [];
    this.nextKnobId = 1;
    /** @type {Record<string, import("node:http").Server>} */
    this.servers = {};
    /** @type {Record<string, number>} */
    this.ports = {};
    /** @type {Set<import("node:net").Socket>} */
    this.sockets = new Set();
    this.storage = new ObjectStorage(config.storageDir);
    this.jobs = new TranscriptionJobs(this.storage);
  }

  /** Origins as "http://127.0.0.1:PORT". */
  get origins() {
    return Object.fromEntries(ORIGINS.map((o) => [o, `http://${HOST}:${this.ports[o]}`]));
  }

  async listen(ports = { global: 0, regional: 0 }) {
    for (const origin of ORIGINS) await this.open(origin, ports[origin] ?? 0);
    return this;
  }

  /** Starts (again) accepting connections for one origin. */
  open(origin, port = this.ports[origin] ?? 0) {
    const server = createServer((req, res) => {
      this.handle(origin, req, res).catch((error) => {
        if (!this.quiet) console.error("fake backend:", error);
        if (!res.headersSent) send(res, json(500, { detail: "stand-in failure" }));
      });
    });
    server.on("connection", (socket) => {
      this.sockets.add(socket);
      socket.on("close", () => this.sockets.delete(socket));
    });
    return new Promise((resolve, reject) => {
      server.once("error", reject);
      server.listen(port, HOST, () => {
        this.servers[origin] = server;
        this.ports[origin] = /** @type {import("node:net").AddressInfo} */ (server.address()).port;
        resolve(undefined);
      });
    });
  }

  /** Stops accepting connections for one origin: new requests are refused by the system. */
  refuse(origin) {
    const server = this.servers[origin];
    if (!server) return Promise.resolve();
    delete this.servers[origin];
    return new Promise((resolve) => {
      server.close(() => resolve(undefined));
      server.closeAllConnections();
    });
  }

  async close() {
    for (const socket of this.sockets) socket.destroy();
    await Promise.all(ORIGINS.map((o) => this.refuse(o)));
    await this.jobs.idle();
    this.storage.remove();
  }

  reset() {
    this.requests = [];
    this.knobs = [];
  }

  addKnob(knob) {
    if (!knob?.match?.path) throw new Error("a knob needs match.path");
    const entry = { id: this.nextKnobId++, ...knob, test: compilePath(knob.match.path) };
    this.knobs.push(entry);
    return entry.id;
  }

  #findKnob(origin, method, path) {
    const index = this.knobs.findIndex(
      (k) => (!k.match.origin || k.match.origin === origin) && (!k.match.method || k.match.method === method) && k.test(path) && (k.times === undefined || k.times > 0),
    );
    if (index < 0) return null;
    const knob = this.knobs[index];
    if (knob.times !== undefined) knob.times -= 1;
    return knob;
  }

  /** @param {"global" | "regional"} origin */
  async handle(origin, req, res) {
    const url = new URL(req.url ?? "/", this.origins[origin]);
    const method = req.method ?? "GET";
    if (method === "OPTIONS") return send(res, { status: 204 });
    if (url.pathname.startsWith(ADMIN_PREFIX)) return this.#admin(req, res, url);
    // Uploads are streamed to disk, never read whole.
    if (url.pathname.startsWith(STORAGE_PREFIX)) return this.storage.handle(req, res, url, this.config);

    // Bytes kept as they came for multipart uploads; everything else is text.
    const rawBody = await readBody(req, 25 * 1024 * 1024, true);
    req.rawBody = rawBody;
    const text = rawBody.toString("utf8");
    const contentType = String(req.headers["content-type"] ?? "");
    const decoded = decodeBody(text, contentType);
    const entry = {
      origin,
      method,
      path: url.pathname,
      query: url.search.slice(1),
      headers: Object.fromEntries(RECORDED_HEADERS.filter((h) => req.headers[h] !== undefined).map((h) => [h, String(req.headers[h])])),
      body: decoded.value,
      user: null,
      status: null,
      time: Date.now(),
    };
    this.requests.push(entry);

    const knob = this.#findKnob(origin, method, url.pathname);
    if (knob?.answer?.delayMs) await new Promise((r) => setTimeout(r, knob.answer.delayMs));
    if (knob?.answer?.hang) return; // the socket stays open until the client gives up or the server closes
    if (knob?.answer?.reset) return req.socket.destroy();
    const forced = knob ? knobAnswer(knob.answer) : null;
    const answer = forced ?? (await this.#answer(origin, method, url, decoded, contentType, req, entry));
    entry.status = answer.status;
    if (!this.quiet) console.log(`${origin} ${method} ${url.pathname} -> ${answer.status}`);
    send(res, answer);
  }

  #answer(origin, method, url, decoded, contentType, req, entry) {
    if (url.pathname === "/o/authorize/" && method === "GET" && origin === "global") return this.auth.authorize(Object.fromEntries(url.searchParams));
    if (url.pathname === "/o/token/" && method === "POST" && origin === "global") return this.auth.token(decoded.value, contentType);
    // The web application's pages the sign-in screen links to.
    const PAGES = { "/terms": "Terms and Conditions", "/privacy": "Privacy Policy", "/help-center": "Help Center", "/community": "Community" };
    if (Object.hasOwn(PAGES, url.pathname) && method === "GET") {
      const title = PAGES[url.pathname];
      return { status: 200, headers: { "content-type": "text/html; charset=utf-8" }, raw: `<!doctype html><title>${title}</title><h1>${title}</h1><p>Local stand-in page.</p>` };
    }

    let pathMatched = false;
    for (const route of compiledRoutes) {
      const params = route.match(url.pathname);
      if (!params) continue;
      pathMatched = true;
      if (route.method !== method) continue;
      if (this.config.strictOrigins && route.origin !== origin) return notFound(`${url.pathname} is not served on the ${origin} origin`);
      let user = null;
      if (route.auth) {
        user = this.#authenticate(req);
        if (!user) return json(401, { detail: "Authentication credentials were not provided or are invalid." });
        entry.user = user.id;
      }
      if (decoded.invalid) return json(400, { detail: "Malformed JSON body." });
      return route.handle({ user, data: this.data, config: this.config, query: url.searchParams, params, body: decoded.value, origins: this.origins, jobs: this.jobs, rawBody: req.rawBody, contentType });
    }
    return pathMatched ? json(405, { detail: "Method not allowed." }) : notFound();
  }

  // The access token arrives as "X-Access-Token: Bearer T" (the request layer) or
  // "Authorization: Bearer T" (direct calls).
  #authenticate(req) {
    for (const header of ["x-access-token", "authorization"]) {
      const value = String(req.headers[header] ?? "");
      const m = /^Bearer (\S+)$/.exec(value);
      if (!m) continue;
      const userId = this.auth.userOf(m[1]);
      if (userId) return this.data.users.find((u) => u.id === userId) ?? null;
    }
    return null;
  }

  async #admin(req, res, url) {
    if (!isLoopback(req)) return send(res, json(403, { detail: "loopback only" }));
    const route = `${req.method} ${url.pathname.slice(ADMIN_PREFIX.length)}`;
    const body = decodeBody(await readBody(req), "application/json").value;
    const reply = (value, status = 200) => send(res, json(status, value));
    try {
      switch (route) {
        case "GET health":
          return reply({ ok: true, origins: this.origins });
        case "GET requests": {
          const origin = url.searchParams.get("origin");
          const path = url.searchParams.get("path");
          return reply(this.requests.filter((r) => (!origin || r.origin === origin) && (!path || r.path === path)));
        }
        case "DELETE requests":
          this.requests = [];
          return reply({});
        case "POST knobs":
          return reply({ id: this.addKnob(body) }, 201);
        case "DELETE knobs":
          this.knobs = [];
          return reply({});
        case "GET config":
          return reply(this.config);
        case "PATCH config":
          Object.assign(this.config, body);
          return reply(this.config);
        case "GET data":
          return reply(this.data);
        case "GET storage":
          return reply(this.storage.list());
        case "PUT data":
          this.data = structuredClone(body);
          return reply({});
        case "POST tokens/expire":
          this.auth.expireAccessTokens();
          return reply({});
        case "POST tokens/revoke":
          this.auth.revokeAll();
          return reply({});
        case "POST reset":
          this.reset();
          this.data = defaultData();
          this.config = { ...defaultConfig() };
          this.auth.revokeAll();
          return reply({});
      }
      const refuse = /^POST origins\/(global|regional)\/(refuse|open)$/.exec(route);
      if (refuse) {
        const [, origin, action] = refuse;
        // Answer first: refusing the origin this request came in on closes its connection.
        reply({});
        if (action === "refuse") await this.refuse(origin);
        else if (!this.servers[origin]) await this.open(origin);
        return;
      }
      return send(res, notFound(`no admin route ${route}`));
    } catch (error) {
      return send(res, json(400, { detail: String(error) }));
    }
  }
}

/** Starts a stand-in on the given ports (0 = any free port). */
export async function startBackend({ ports, ...options } = {}) {
  return new FakeBackend(options).listen(ports);
}

async function main() {
  const { values } = parseArgs({
    options: {
      "global-port": { type: "string" },
      "regional-port": { type: "string" },
      data: { type: "string" },
      quiet: { type: "boolean", default: false },
      formatting: { type: "string", default: "tagged" },
    },
  });
  if (!["tagged", "plain"].includes(values.formatting)) throw new Error(`--formatting must be "tagged" or "plain", not "${values.formatting}"`);
  const port = (flag, env, fallback) => Number(values[flag] ?? process.env[env] ?? fallback);
  const data = values.data ? JSON.parse(readFileSync(values.data, "utf8")) : undefined;
  const backend = await startBackend({
    data,
    quiet: values.quiet,
    config: { formatting: values.formatting },
    ports: {
      global: port("global-port", "QUOREL_FAKE_BACKEND_GLOBAL_PORT", 47801),
      regional: port("regional-port", "QUOREL_FAKE_BACKEND_REGIONAL_PORT", 47802),
    },
  });
  console.log(`fake backend ready global=${backend.origins.global} regional=${backend.origins.regional}`);
  const stop = () => backend.close().then(() => process.exit(0));
  process.on("SIGTERM", stop);
  process.on("SIGINT", stop);
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) {
  main().catch((error) => {
    console.error("fake backend failed to start:", error.message);
    process.exit(1);
  });
}
