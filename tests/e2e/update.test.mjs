// Quorel updates itself, end to end: the update-feed stand-in offers a newer build signed with a
// key made for this run (the program, a local build, trusts it through QUOREL_UPDATER_PUBKEY).
// The start-up check asks the user, who picks "Update" in the native question; the program
// downloads the file, checks its signature, puts it in place of a temporary copy of itself and
// restarts, and the restarted program asks the feed as the new version. A build whose signature
// does not match, or whose signed comment names another version (an older build offered as
// newer), is refused and the copy stays as it was. Downloads a killed run left behind are
// removed at the next start.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, lstatSync, readFileSync, symlinkSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { after, afterEach, before, describe, it } from "node:test";
import { makeSigningKey, startUpdateFeed } from "../fakes/updates/server.mjs";
import { privateHome, requireDesktop } from "./lib/env.mjs";
import { startSession } from "./lib/webdriver.mjs";
import { waitFor } from "./lib/wait.mjs";
import { windowsNamed } from "./lib/x11.mjs";

// What the signed comment of a build for this system names after the version.
const TARGET = `linux-${execFileSync("uname", ["-m"], { encoding: "utf8" }).trim()}`;

// The next build: the same program reporting `next` as its version. The version is a constant
// text of the program, so the copy differs from it in exactly that text.
function nextBuild(program, version, next, out) {
  assert.equal(next.length, version.length);
  const bytes = readFileSync(program);
  let patched = 0;
  for (const [before, after] of [
    [`\0${version}\0`, `\0${next}\0`],
    [`@${version}\0`, `@${next}\0`],
  ]) {
    const from = Buffer.from(before);
    for (let at = bytes.indexOf(from); at >= 0; at = bytes.indexOf(from, at + 1)) {
      Buffer.from(after).copy(bytes, at);
      patched += 1;
    }
  }
  assert.ok(patched > 0, "the version text in the program");
  writeFileSync(out, bytes, { mode: 0o755 });
  return bytes;
}

// Answers the native question or message titled `title` with its default button.
async function answerDialog(title) {
  const [id] = await waitFor(`the "${title}" dialog`, () => {
    const ids = windowsNamed(title);
    return ids.length ? ids : null;
  }, { timeoutMs: 30000 });
  // A key press as the user makes it, in the focused dialog (GTK ignores sent events).
  execFileSync("xdotool", ["windowactivate", "--sync", id]);
  execFileSync("xdotool", ["key", "Return"]);
}

describe("updates", { concurrency: false }, () => {
  let feed;
  let reportServer;
  const reports = [];
  let home;
  let session;
  let key;

  before(async (t) => {
    if (!requireDesktop(t)) return;
    feed = await startUpdateFeed({ port: 47804 });
    // The error-report address of the build: what the programs report lands here.
    reportServer = createServer((req, res) => {
      const chunks = [];
      req.on("data", (c) => chunks.push(c));
      req.on("end", () => {
        reports.push(Buffer.concat(chunks).toString("latin1"));
        res.end("{}");
      });
    });
    await new Promise((resolve) => reportServer.listen(47805, "127.0.0.1", resolve));
  });

  afterEach(async () => {
    await session?.close().catch(() => {});
    session = undefined;
    home?.remove();
  });

  after(async () => {
    await feed?.close();
    reportServer?.closeAllConnections();
    await new Promise((resolve) => (reportServer ? reportServer.close(resolve) : resolve()));
  });

  // A private home with a copy of the program in it, trusting a key made for this run.
  async function start(answer, beforeStart) {
    home = privateHome();
    key = makeSigningKey(home.root);
    const program = join(home.root, "quorel");
    copyFileSync(process.env.QUOREL_BINARY, program);
    chmodSync(program, 0o755);
    home.env.QUOREL_UPDATER_PUBKEY = key.publicKey;
    const version = /project\(quorel VERSION ([0-9]+\.[0-9]+\.[0-9]+)/.exec(readFileSync(new URL("../../CMakeLists.txt", import.meta.url), "utf8"))[1];
    const parts = version.split(".").map(Number);
    const next = `${parts[0]}.${parts[1]}.${parts[2] + 1}`;
    const nextFile = join(home.root, "quorel-next");
    const nextBytes = nextBuild(program, version, next, nextFile);
    beforeStart?.(home.root);
    feed.set(answer({ version: next, nextFile, program, runningVersion: version }));
    const before = feed.checks().length;
    const requestsBefore = feed.requests.length;
    session = await startSession({ binary: program, env: home.env });
    return { program, version, next, nextBytes, checksBefore: before, requestsBefore };
  }

  it("offers, downloads, verifies and installs a newer build, and restarts into it", async (t) => {
    if (!requireDesktop(t)) return;
    const run = await start(({ version, nextFile }) => ({ kind: "update", version, file: nextFile, signature: key.sign(nextFile, `quorel ${version} ${TARGET}`) }));
    await session.window("settings");
    assert.deepEqual(await session.invoke("plugin:app|version"), { ok: run.version });
    await waitFor("the start-up check", () => feed.checks().slice(run.checksBefore).some((c) => c.currentVersion === run.version));
    await answerDialog("Update Now!");

    // The restarted program runs from the installed file and is the new build: the error report
    // it sends at start (no back end runs here) names the new release. (The feed check is not
    // proof: the compiler writes the version of the program's identity into its code, which the
    // stand-in build does not change.)
    await waitFor("the new build installed", () => readFileSync(run.program).equals(run.nextBytes), { timeoutMs: 60000 });
    await waitFor("an error report of the new release", () => reports.some((r) => r.includes(`quorel@${run.next}`)), { timeoutMs: 60000 }).catch((error) => {
      const log = existsSync(home.logFile) ? readFileSync(home.logFile, "utf8").split("\n").filter((l) => /pdat|estart|report/.test(l)).slice(-12).join("\n") : "(no log)";
      throw new Error(`${error.message}; reports: ${reports.length}; feed: ${JSON.stringify(feed.requests.map((r) => `${r.path} ${r.currentVersion}`))}; log:\n${log}`);
    });
    assert.ok(feed.requests.some((r) => r.path === "/files/quorel-next"));
  });

  it("refuses a build whose signature does not match, and keeps the program as it was", async (t) => {
    if (!requireDesktop(t)) return;
    const run = await start(({ version, nextFile }) => {
      const other = join(home.root, "something-else");
      writeFileSync(other, "not the build that is served");
      return { kind: "update", version, file: nextFile, signature: key.sign(other, `quorel ${version} ${TARGET}`) };
    });
    const original = readFileSync(process.env.QUOREL_BINARY);
    await session.window("settings");
    await answerDialog("Update Now!");
    await answerDialog("Update Failed");
    assert.ok(feed.requests.some((r) => r.path === "/files/quorel-next"), "the build was downloaded");
    assert.ok(readFileSync(run.program).equals(original), "the program file is unchanged");
    // Still the running old version, and no stray download left beside the program.
    assert.deepEqual(await session.invoke("plugin:app|version"), { ok: run.version });
    assert.deepEqual(execFileSync("sh", ["-c", `ls -a "$1" | grep -c update- || true`, "sh", home.root], { encoding: "utf8" }).trim(), "0");
    assert.equal(feed.checks().slice(run.checksBefore).every((c) => c.currentVersion === run.version), true);
  });

  it("refuses a correctly signed older build that the feed announces as newer", async (t) => {
    if (!requireDesktop(t)) return;
    let older;
    const run = await start(({ version, program, runningVersion }) => {
      // The running build patched to call itself one minor version older, signed as what it is.
      const parts = runningVersion.split(".").map(Number);
      older = parts[1] > 0 ? `${parts[0]}.${parts[1] - 1}.${parts[2]}` : `${parts[0] - 1}.${parts[1]}.${parts[2]}`;
      const olderFile = join(home.root, "quorel-older");
      nextBuild(program, runningVersion, older, olderFile);
      return { kind: "update", version, file: olderFile, signature: key.sign(olderFile, `quorel ${older} ${TARGET}`) };
    });
    const original = readFileSync(process.env.QUOREL_BINARY);
    const refusal = `the update was refused: the feed offers quorel ${run.next} ${TARGET} but its signature is for "quorel ${older} ${TARGET}"`;
    await session.window("settings");
    await waitFor("the start-up check", () => feed.checks().slice(run.checksBefore).length > 0);
    // The silent start-up check only logs why; the user is never asked.
    await waitFor("the refusal in the log", () => existsSync(home.logFile) && readFileSync(home.logFile, "utf8").includes(refusal));
    assert.deepEqual(await session.invoke("plugin:updater|check", {}), { err: refusal });
    // A check the user asks for from the menu says that it failed.
    assert.deepEqual(await session.invoke("plugin:event|emit", { event: "check_for_updates", payload: null }), { ok: null });
    await answerDialog("Update Check Failed");
    assert.deepEqual(windowsNamed("Update Now!"), []);
    assert.ok(!feed.requests.slice(run.requestsBefore).some((r) => r.path === "/files/quorel-next"), "nothing was downloaded");
    assert.ok(readFileSync(run.program).equals(original), "the program file is unchanged");
    assert.deepEqual(await session.invoke("plugin:app|version"), { ok: run.version });
  });

  it("removes the program's own unfinished downloads at start, and nothing else", async (t) => {
    if (!requireDesktop(t)) return;
    const victim = () => join(home.root, "victim");
    await start(
      () => ({ kind: "none" }),
      (root) => {
        // What a download killed half-way leaves, a link of the same form and a look-alike.
        writeFileSync(join(root, ".quorel.update-St4le1"), "half a download");
        writeFileSync(victim(), "not the program's");
        symlinkSync(victim(), join(root, ".quorel.update-LiNk42"));
        writeFileSync(join(root, ".quorel.update-St4le12"), "someone else's");
      },
    );
    await session.window("settings");
    await waitFor("the unfinished download removed", () => !existsSync(join(home.root, ".quorel.update-St4le1")));
    assert.ok(lstatSync(join(home.root, ".quorel.update-LiNk42")).isSymbolicLink());
    assert.equal(readFileSync(victim(), "utf8"), "not the program's");
    assert.equal(readFileSync(join(home.root, ".quorel.update-St4le12"), "utf8"), "someone else's");
  });
});
