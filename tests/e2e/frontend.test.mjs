// The front end in the real program: the settings window's first screen with its own font, emoji
// in colour, the page's console in the native log file, and a page error carried by the native error-report
// client to the error-report address of the build (a loopback listener here).
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { startBackend } from "../fakes/backend/server.mjs";
import { privateHome, requireDesktop } from "./lib/env.mjs";
import { startSession } from "./lib/webdriver.mjs";
import { waitFor } from "./lib/wait.mjs";

// The default build's addresses: the back end on 47801/47802, error reports to
// http://publickey@127.0.0.1:47805/1.
const BACKEND_PORTS = { global: 47801, regional: 47802 };
const ERROR_REPORT_PORT = 47805;
const RELEASE = "quorel@1.6.0";
const SESSION_KEYS = ["auth_access_token", "auth_refresh_token", "auth_expires_at", "selected_organization_id", "user_id"];

// Records every envelope posted to it: {path, query, items: [{header, payload}]}.
async function startErrorReportListener(port) {
  const received = [];
  const server = createServer((request, response) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => {
      const url = new URL(request.url, `http://127.0.0.1:${port}`);
      const lines = Buffer.concat(chunks).toString("utf8").split("\n");
      const items = [];
      // Envelope: a header line, then pairs of item header and payload lines.
      for (let i = 1; i + 1 < lines.length; i += 2) {
        try {
          items.push({ header: JSON.parse(lines[i]), payload: JSON.parse(lines[i + 1]) });
        } catch {
          items.push({ header: null, payload: lines[i + 1] });
        }
      }
      received.push({ method: request.method, path: url.pathname, key: url.searchParams.get("sentry_key"), items });
      response.writeHead(200, { "content-type": "application/json" });
      response.end("{}");
    });
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", resolve);
  });
  return {
    received,
    events: () => received.flatMap((r) => r.items.filter((item) => item.header?.type === "event").map((item) => ({ ...r, event: item.payload }))),
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

const logText = (home) => (existsSync(home.logFile) ? readFileSync(home.logFile, "utf8") : "");
const pageErrorLines = (home) => logText(home).split("\n").filter((line) => /\[webview[^\]]*\]\[ERROR\]/.test(line));

// What a start without a session may write at error level by design: a session restore whose
// request is refused (401) is reported, and start at login finds no organization settings file yet.
const START_WITHOUT_SESSION = [
  /\] API Error: \{"status":401,.*\/api\/v1\/user\/info$/,
  /\] \[ERROR\] Error fetching user info \{"status":401,/,
  /\] \[SETTINGS\]: No store returned, cannot load settings$/,
];

describe("the front end in the real program", { concurrency: false }, () => {
  let home;
  let session;
  let reports;
  let backend;

  before(async (t) => {
    if (!requireDesktop(t)) return;
    backend = await startBackend({ ports: BACKEND_PORTS });
    reports = await startErrorReportListener(ERROR_REPORT_PORT);
    home = privateHome();
    session = await startSession({ binary: process.env.QUOREL_BINARY, env: home.env });
    await session.window("settings");
    // The keyring outlives the private home: a session left by an earlier program would skip
    // the first screen.
    const stored = [];
    for (const key of SESSION_KEYS) if ((await session.invoke("secure_store_get", { key })).ok !== null) stored.push(key);
    if (stored.length) {
      for (const key of SESSION_KEYS) await session.invoke("secure_store_delete", { key });
      await session.close();
      reports.received.length = 0;
      home.remove();
      home = privateHome();
      session = await startSession({ binary: process.env.QUOREL_BINARY, env: home.env });
      await session.window("settings");
    }
  });

  after(async () => {
    await session?.close();
    await reports?.close();
    await backend?.close();
    home?.remove();
  });

  it("shows the sign-in screen in Inter without an error of its own", async (t) => {
    if (!requireDesktop(t)) return;
    await session.window("settings");
    await waitFor("the sign-in screen", async () =>
      (await session.execute("return document.body ? document.body.innerText : '';")).includes("Get started with Quorel"),
    );
    // The face is the page's own (app://localhost/fonts/…), loaded because text uses it.
    const fonts = await waitFor("an Inter face of the page to load", async () => {
      const state = await session.execute(`
        const faces = [...document.fonts].filter((f) => f.family.replace(/["']/g, "") === "Inter");
        const button = [...document.querySelectorAll("button")].find((b) => b.innerText.trim() !== "");
        return {
          loaded: faces.filter((f) => f.status === "loaded").map((f) => f.weight),
          bodyFont: getComputedStyle(document.body).fontFamily,
          buttonFont: button ? getComputedStyle(button).fontFamily : null,
        };`);
      return state.loaded.length ? state : null;
    });
    assert.match(fonts.bodyFont, /^"?Inter"?,/);
    assert.match(fonts.buttonFont, /^"?Inter"?,/);
    // Console errors of the page land in the native log as the page's ERROR records, and
    // uncaught errors at the error-report address: both hold everything since the page
    // started, which the driver alone could not see.
    await waitFor("the session restore to end", () => /No stored session to restore|Error fetching user info/.test(logText(home)));
    const unexpected = pageErrorLines(home).filter((line) => !START_WITHOUT_SESSION.some((known) => known.test(line)));
    assert.deepEqual(unexpected, []);
    // The page's own error-level records are reported as handled errors; nothing went uncaught.
    const uncaught = reports.events().filter((r) => r.event.exception?.values?.some((v) => v.mechanism?.handled === false));
    assert.deepEqual(uncaught, []);
  });

  it("draws an emoji of the pages' texts in colour, not as a black box", async (t) => {
    if (!requireDesktop(t)) return;
    await session.window("settings");
    // The voice-typing introduction's emoji, in the page's own font stack: the system's colour
    // emoji font draws it with coloured pixels; without one it is a box of one grey or black.
    const coloured = await session.execute(`
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = 64;
      const context = canvas.getContext("2d");
      context.font = "48px " + getComputedStyle(document.body).fontFamily;
      context.textBaseline = "top";
      context.fillText("\u{1F92B}", 4, 4);
      const { data } = context.getImageData(0, 0, 64, 64);
      let count = 0;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i + 3] > 128 && Math.max(data[i], data[i + 1], data[i + 2]) - Math.min(data[i], data[i + 1], data[i + 2]) > 80) count++;
      }
      return count;`);
    assert.ok(coloured > 100, `coloured pixels of the emoji: ${coloured}`);
  });

  it("writes the page's console output to the native log file", async (t) => {
    if (!requireDesktop(t)) return;
    await session.window("settings");
    const marker = `e2e-console-${process.pid}-${Date.now()}`;
    const cyclic = await session.execute(
      `const marker = arguments[0];
       const loop = { name: marker };
       loop.self = loop;
       console.info(marker + " info", { n: 1 });
       console.warn(marker + " warn", loop);
       console.error(marker + " error", { access_token: "e2e-secret-value" });
       return true;`,
      marker,
    );
    assert.equal(cyclic, true);
    const lines = await waitFor("the three console records in the log file", () => {
      const found = logText(home)
        .split("\n")
        .filter((line) => line.includes(marker));
      return found.length >= 3 ? found : null;
    });
    for (const [level, word] of [
      ["INFO", "info"],
      ["WARN", "warn"],
      ["ERROR", "error"],
    ]) {
      const line = lines.find((l) => l.includes(`${marker} ${word}`));
      assert.ok(line, `no ${word} record`);
      assert.match(line, new RegExp(`\\[webview[^\\]]*\\]\\[${level}\\]`));
    }
    assert.match(lines.find((l) => l.includes(`${marker} info`)), /\{"n":1\}/);
    assert.ok(!logText(home).includes("e2e-secret-value"), "a token-like value reached the log");
  });

  it("sends an error thrown in the page to the error-report address through the native client", async (t) => {
    if (!requireDesktop(t)) return;
    await session.window("settings");
    const marker = `e2e-page-failure-${process.pid}-${Date.now()}`;
    // Thrown outside the driver's script, as an uncaught error of the page.
    await session.execute("const m = arguments[0]; setTimeout(() => { throw new Error(m); }, 0); return true;", marker);
    const report = await waitFor(
      "the page's error at the error-report address",
      () => reports.events().find((r) => JSON.stringify(r.event.exception ?? {}).includes(marker)),
      { timeoutMs: 30000 },
    );
    assert.equal(report.method, "POST");
    assert.equal(report.path, "/api/1/envelope/");
    assert.equal(report.key, "publickey");
    assert.equal(report.event.release, RELEASE);
    const [exception] = report.event.exception.values;
    assert.equal(exception.type, "Error");
    assert.equal(exception.value, marker);
    assert.equal(exception.mechanism.handled, false);
  });
});
