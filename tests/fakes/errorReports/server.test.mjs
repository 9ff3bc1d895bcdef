// The error-report stand-in: what it keeps, what it refuses, and its start as a program.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";
import { startErrorReports } from "./server.mjs";

const envelope = (eventId) => [JSON.stringify({ event_id: eventId, dsn: "x" }), JSON.stringify({ type: "feedback" }), JSON.stringify({ contexts: { feedback: { message: "m" } } })].join("\n");

test("keeps envelopes posted with its key (query or header), refuses other keys, and fails on demand", async (t) => {
  const service = await startErrorReports({ port: 0 });
  t.after(() => service.close());
  const post = (query, headers = {}, body = envelope("e1")) => fetch(`${service.url}/api/1/envelope/${query}`, { method: "POST", headers, body });

  const byQuery = await post("?sentry_key=publickey&sentry_version=7");
  assert.equal(byQuery.status, 200);
  assert.deepEqual(await byQuery.json(), { id: "e1" });
  assert.equal((await post("", { "x-sentry-auth": "Sentry sentry_version=7, sentry_key=publickey, sentry_client=native" }, envelope("e2"))).status, 200);
  assert.deepEqual(service.envelopes.map((e) => e.header.event_id), ["e1", "e2"]);
  assert.deepEqual(service.feedback(), [{ contexts: { feedback: { message: "m" } } }, { contexts: { feedback: { message: "m" } } }]);

  assert.equal((await post("?sentry_key=other")).status, 401);
  assert.equal((await fetch(`${service.url}/api/1/store/`, { method: "POST" })).status, 404);
  service.fail(503);
  assert.equal((await post("?sentry_key=publickey")).status, 503);
  service.fail(null);
  assert.equal(service.envelopes.length, 2);
});

test("as a program it says where it listens", async (t) => {
  const child = spawn(process.execPath, [fileURLToPath(new URL("./server.mjs", import.meta.url))], { env: { ...process.env, QUOREL_FAKE_ERROR_REPORTS_PORT: "0" } });
  t.after(() => child.kill());
  const line = await new Promise((resolve, reject) => {
    let text = "";
    child.stdout.on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(text.trim());
    });
    child.once("exit", (code) => reject(new Error(`exited with ${code}`)));
  });
  assert.match(line, /^fake error-report service ready http:\/\/127\.0\.0\.1:\d+$/);
});
