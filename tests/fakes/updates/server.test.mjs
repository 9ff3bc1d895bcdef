// The feed stand-in answers each of its kinds the way docs/updates.md describes, and its
// signatures are real minisign signatures of the served file.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { makeSigningKey, startUpdateFeed } from "./server.mjs";

describe("update feed stand-in", () => {
  let dir;
  let feed;
  before(async () => {
    dir = mkdtempSync(join(tmpdir(), "feed-"));
    feed = await startUpdateFeed({ port: 0 });
  });
  after(async () => {
    await feed.close();
    rmSync(dir, { recursive: true, force: true });
  });

  const check = (version = "1.6.0") => fetch(`${feed.url}/update/quorel/quorel-desktop/linux-x86_64/${version}`, { headers: { accept: "application/json" } });

  it("answers no update, a server error, and a signed update whose file verifies", async () => {
    feed.set({ kind: "none" });
    assert.equal((await check()).status, 204);
    feed.set({ kind: "error" });
    assert.equal((await check()).status, 500);

    const key = makeSigningKey(dir);
    const file = join(dir, "quorel-next");
    writeFileSync(file, "the next build");
    feed.set({ kind: "update", version: "1.7.0", file, signature: key.sign(file, "quorel 1.7.0") });
    const answer = await check();
    assert.equal(answer.status, 200);
    const update = await answer.json();
    assert.equal(update.version, "1.7.0");
    const served = join(dir, "served");
    writeFileSync(served, Buffer.from(await (await fetch(update.url)).arrayBuffer()));
    const sig = join(dir, "served.minisig");
    writeFileSync(sig, Buffer.from(update.signature, "base64"));
    writeFileSync(join(dir, "update.pub.copy"), Buffer.from(key.publicKey, "base64"));
    execFileSync("minisign", ["-V", "-p", join(dir, "update.pub.copy"), "-m", served, "-x", sig], { stdio: "ignore" });
    assert.deepEqual(feed.checks().map((c) => c.currentVersion), ["1.6.0", "1.6.0", "1.6.0"]);
  });

  it("serves a bad signature that minisign refuses", async () => {
    const key = makeSigningKey(dir, "other");
    const signed = join(dir, "signed");
    const file = join(dir, "tampered");
    writeFileSync(signed, "what was signed");
    writeFileSync(file, "what is served");
    feed.set({ kind: "update", version: "1.7.0", file, signature: key.sign(signed) });
    const update = await (await check()).json();
    const served = join(dir, "served-bad");
    writeFileSync(served, Buffer.from(await (await fetch(update.url)).arrayBuffer()));
    writeFileSync(join(dir, "bad.minisig"), Buffer.from(update.signature, "base64"));
    writeFileSync(join(dir, "other.pub.copy"), Buffer.from(key.publicKey, "base64"));
    assert.throws(() => execFileSync("minisign", ["-V", "-p", join(dir, "other.pub.copy"), "-m", served, "-x", join(dir, "bad.minisig")], { stdio: "ignore" }));
  });
});
