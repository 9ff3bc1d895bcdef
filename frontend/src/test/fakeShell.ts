// The shell's facilities as the session and settings code uses them, over the bridge fake:
// secure store, store files, HTTP (answered by a handler: scripted, or forwarded to a loopback
// server), opener, OS, app version, first-install marker and the deep-link launch URLs.
import { base64ToBytes, bytesToBase64 } from "../platform/base64";
import { installFakeBridge, type FakeBridge } from "../platform/fakeBridge";

export interface HttpRequest {
  method: string;
  url: string;
  /** Lower-case names. */
  headers: Record<string, string>;
  body: string | null;
}

export interface HttpAnswer {
  status: number;
  statusText?: string;
  headers?: Record<string, string>;
  body?: string;
}

/** Answers a request; a thrown error is a transport failure with its message. */
export type HttpHandler = (request: HttpRequest) => HttpAnswer | Promise<HttpAnswer>;

export const json = (status: number, body: unknown, statusText = ""): HttpAnswer => ({
  status,
  statusText,
  headers: { "content-type": "application/json" },
  body: JSON.stringify(body),
});

// Store resource ids stay the same per file name for the whole test run: modules keep their
// opened handles between tests.
const rids = new Map<string, number>();
const ridFor = (path: string) => {
  if (!rids.has(path)) rids.set(path, 1000 + rids.size);
  return rids.get(path)!;
};

export class FakeShell {
  readonly bridge: FakeBridge;
  readonly secure = new Map<string, string>();
  /** Store files: the live contents and what was last written to disk. */
  readonly files = new Map<string, { data: Map<string, unknown>; saved?: Record<string, unknown> }>();
  readonly requests: HttpRequest[] = [];
  readonly opened: string[] = [];
  http: HttpHandler = () => {
    throw new Error("connection refused");
  };
  launchUrls: string[] | null = null;
  firstInstall = false;

  constructor(label = "settings", platform = "linux") {
    const b = (this.bridge = installFakeBridge(label));
    b.answer("secure_store_get", ({ key }: { key: string }) => this.secure.get(key) ?? null);
    b.answer("secure_store_set", ({ key, value }: { key: string; value: string }) => {
      this.secure.set(key, value);
      return null;
    });
    b.answer("secure_store_delete", ({ key }: { key: string }) => {
      this.secure.delete(key);
      return null;
    });
    b.answer("check_first_install", () => this.firstInstall);
    b.answer("update_shortcut", null);
    b.answer("get_text_styles", []);
    b.answer("plugin:os|platform", platform);
    b.answer("plugin:app|version", "1.6.0");
    b.answer("plugin:opener|open_url", ({ url }: { url: string }) => {
      this.opened.push(url);
      return null;
    });
    b.answer("plugin:deep-link|get_current", () => this.launchUrls);
    b.answer("plugin:window|show", null);
    b.answer("plugin:window|set_focus", null);
    this.#answerStores();
    this.#answerHttp();
  }

  /** A change made by someone else (another window, the native side): set and announced. */
  writeElsewhere(path: string, key: string, value: unknown) {
    this.file(path).data.set(key, value);
    this.bridge.fire("store://change", { path, resourceId: ridFor(path), key, value, exists: true });
  }

  /** The file's live contents (created empty when absent). */
  file(path: string) {
    if (!this.files.has(path)) this.files.set(path, { data: new Map() });
    return this.files.get(path)!;
  }

  #answerStores() {
    const byRid = (rid: number) => [...rids.entries()].find(([, r]) => r === rid)?.[0] ?? "";
    const b = this.bridge;
    b.answer("plugin:store|load", ({ path }: { path: string }) => {
      this.file(path);
      return ridFor(path);
    });
    b.answer("plugin:store|get", ({ rid, key }: { rid: number; key: string }) => {
      const data = this.file(byRid(rid)).data;
      return [data.has(key) ? data.get(key) : null, data.has(key)];
    });
    // Like the shell, every change reaches the page as "store://change".
    const changed = (rid: number, key: string, value: unknown, exists: boolean) =>
      queueMicrotask(() => b.fire("store://change", { path: byRid(rid), resourceId: rid, key, value, exists }));
    b.answer("plugin:store|set", ({ rid, key, value }: { rid: number; key: string; value: unknown }) => {
      this.file(byRid(rid)).data.set(key, value);
      changed(rid, key, value, true);
      return null;
    });
    b.answer("plugin:store|delete", ({ rid, key }: { rid: number; key: string }) => {
      const existed = this.file(byRid(rid)).data.delete(key);
      if (existed) changed(rid, key, null, false);
      return existed;
    });
    b.answer("plugin:store|save", ({ rid }: { rid: number }) => {
      const f = this.file(byRid(rid));
      f.saved = Object.fromEntries(f.data);
      return null;
    });
  }

  #answerHttp() {
    const pending = new Map<number, { request: HttpRequest; body?: string }>();
    let next = 1;
    const b = this.bridge;
    b.answer("plugin:http|fetch", (p: { method: string; url: string; headers: [string, string][]; body: string | null }) => {
      const request: HttpRequest = {
        method: p.method,
        url: p.url,
        headers: Object.fromEntries(p.headers),
        body: p.body === null ? null : new TextDecoder().decode(base64ToBytes(p.body)),
      };
      const rid = next++;
      pending.set(rid, { request });
      return rid;
    });
    b.answer("plugin:http|fetch_send", async ({ rid }: { rid: number }) => {
      const entry = pending.get(rid)!;
      this.requests.push(entry.request);
      let answer: HttpAnswer;
      try {
        answer = await this.http(entry.request);
      } catch (error) {
        throw error instanceof Error ? error.message : String(error);
      }
      entry.body = answer.body ?? "";
      return { status: answer.status, statusText: answer.statusText ?? "", url: entry.request.url, headers: Object.entries(answer.headers ?? {}) };
    });
    b.answer("plugin:http|fetch_read_body", ({ rid, onChunk }: { rid: number; onChunk: { __quorelChannel: number } }) => {
      const body = pending.get(rid)?.body ?? "";
      pending.delete(rid);
      queueMicrotask(() => {
        if (body) b.channelMessage(onChunk.__quorelChannel, { data: bytesToBase64(new TextEncoder().encode(body)) });
        b.channelMessage(onChunk.__quorelChannel, { end: true });
      });
      return null;
    });
    b.answer("plugin:http|fetch_cancel", null);
  }

  /** Requests whose URL path is this one. */
  requestsTo(path: string): HttpRequest[] {
    return this.requests.filter((r) => new URL(r.url).pathname === path);
  }

  /** Events this page emitted, by name. */
  emitted(event: string): unknown[] {
    return (this.bridge.callsOf("plugin:event|emit") as { event: string; payload: unknown }[]).filter((e) => e.event === event).map((e) => e.payload);
  }

  signIn(tokens: { access?: string; refresh?: string; expiresAt?: number; userId?: string; organizationId?: string } = {}) {
    this.secure.set("auth_access_token", tokens.access ?? "at-1");
    this.secure.set("auth_refresh_token", tokens.refresh ?? "rt-1");
    this.secure.set("auth_expires_at", String(tokens.expiresAt ?? Date.now() + 3600_000));
    if (tokens.userId !== undefined) this.secure.set("user_id", tokens.userId);
    if (tokens.organizationId !== undefined) this.secure.set("selected_organization_id", tokens.organizationId);
  }
}

/** Forwards the page's requests to a real server over loopback (Node's own HTTP client). */
export function forwardToNetwork(): HttpHandler {
  return async (request) => {
    const response = await globalThis.fetch(request.url, {
      method: request.method,
      headers: request.headers,
      body: request.body ?? undefined,
      redirect: "manual",
    });
    const headers: Record<string, string> = {};
    response.headers.forEach((value, name) => (headers[name] = value));
    return { status: response.status, statusText: response.statusText, headers, body: await response.text() };
  };
}
