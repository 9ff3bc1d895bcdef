// Recordings reach the page through the "stream" scheme, with byte ranges, from the real webview.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { privateHome, requireDesktop } from "./lib/env.mjs";
import { startSession } from "./lib/webdriver.mjs";

const SIZE = 5000;
const bytes = Buffer.alloc(SIZE);
for (let i = 0; i < SIZE; i++) bytes[i] = (i * 7) & 0xff;

describe("the stream scheme", { concurrency: false }, () => {
  let home;
  let session;

  before(async (t) => {
    if (!requireDesktop(t)) return;
    home = privateHome();
    const recordings = join(home.env.XDG_DATA_HOME, "com.quorel.quoreldesktop/recordings");
    mkdirSync(recordings, { recursive: true, mode: 0o700 });
    writeFileSync(join(recordings, "meeting 1.wav"), bytes);
    symlinkSync("/etc/passwd", join(recordings, "x.wav"));
    session = await startSession({ binary: process.env.QUOREL_BINARY, env: home.env });
    await session.window("settings");
  });

  after(async () => {
    await session?.close();
    home?.remove();
  });

  // Fetches from the page; answers status, the headers that matter and the body's bytes.
  const fetchFromPage = (url, range) =>
    session.executeAsync(
      `const [url, range, done] = arguments;
       fetch(url, range ? { headers: { Range: range } } : {})
         .then(async (r) => done({
           status: r.status,
           contentRange: r.headers.get("content-range"),
           type: r.headers.get("content-type"),
           body: Array.from(new Uint8Array(await r.arrayBuffer())),
         }), (e) => done({ error: String(e) }));`,
      url,
      range ?? null,
    );

  it("answers a range with 206 and exactly those bytes", async (t) => {
    if (!requireDesktop(t)) return;
    const answer = await fetchFromPage("stream://localhost/meeting%201", "bytes=100-199");
    assert.equal(answer.error, undefined);
    assert.equal(answer.status, 206);
    assert.equal(answer.contentRange, `bytes 100-199/${SIZE}`);
    assert.equal(answer.type, "audio/wav");
    assert.deepEqual(answer.body, Array.from(bytes.subarray(100, 200)));
  });

  it("lets the page read the size in a 416 answer, as in a 206 one", async (t) => {
    if (!requireDesktop(t)) return;
    for (const range of [`bytes=${SIZE}-`, "items=0-10", "bytes=2-1"]) {
      const answer = await fetchFromPage("stream://localhost/meeting%201", range);
      assert.equal(answer.error, undefined, range);
      assert.equal(answer.status, 416, range);
      assert.equal(answer.contentRange, `bytes */${SIZE}`, range);
      assert.deepEqual(answer.body, [], range);
    }
  });

  it("answers the whole file without a range, and 404 for an unknown recording", async (t) => {
    if (!requireDesktop(t)) return;
    const whole = await fetchFromPage("stream://localhost/meeting%201");
    assert.equal(whole.status, 200);
    assert.equal(whole.body.length, SIZE);
    assert.deepEqual(whole.body.slice(-3), Array.from(bytes.subarray(SIZE - 3)));
    const missing = await fetchFromPage("stream://localhost/nothing-here");
    assert.equal(missing.status, 404);
  });

  it("does not follow a link out of the recordings folder", async (t) => {
    if (!requireDesktop(t)) return;
    for (const range of [undefined, "bytes=0-99"]) {
      const linked = await fetchFromPage("stream://localhost/x", range);
      assert.equal(linked.status, 500, JSON.stringify(linked));
      assert.equal(Buffer.from(linked.body).toString(), "not a regular file");
    }
  });
});
