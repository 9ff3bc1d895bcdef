// A loopback stand-in of the update feed (docs/updates.md): it answers the program's check with
// no update, a newer signed build, a build whose signature does not match it, or a server error,
// and serves the build's file. Plain Node 20 ESM; signing uses the minisign tool.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";

const CHECK_PATH = /^\/update\/quorel\/quorel-desktop\/([a-z0-9]+)-([A-Za-z0-9_]+)\/([^/?]+)$/;
const FILE_PATH = "/files/quorel-next";

/**
 * A minisign key pair made in `dir` for this run (no password). `publicKey` is the base64 form
 * the program takes as QUOREL_UPDATER_PUBKEY; `sign(file, comment)` answers the signature file's
 * text. The program installs only a build whose signed comment is "quorel VERSION linux-ARCH"
 * with the version the feed announces.
 */
export function makeSigningKey(dir, name = "update") {
  const pub = join(dir, `${name}.pub`);
  const sec = join(dir, `${name}.key`);
  execFileSync("minisign", ["-G", "-W", "-f", "-p", pub, "-s", sec], { stdio: "ignore" });
  return {
    publicKey: readFileSync(pub).toString("base64"),
    sign(file, comment = "quorel update") {
      const signature = `${file}.${name}.minisig`;
      execFileSync("minisign", ["-S", "-s", sec, "-m", file, "-x", signature, "-t", comment], { stdio: "ignore" });
      return readFileSync(signature, "utf8");
    },
  };
}

/**
 * Starts the feed. `answer` decides the next checks:
 *   {kind: "none"}                                   → 204
 *   {kind: "update", version, file, signature}       → 200 with the feed object; the file is served
 *   {kind: "error", status}                          → that status (500 by default)
 * A bad signature is an "update" whose signature belongs to other bytes or another key.
 */
export async function startUpdateFeed({ port = 47804, host = "127.0.0.1", answer = { kind: "none" } } = {}) {
  const requests = [];
  let current = answer;
  const server = createServer((req, res) => {
    const url = new URL(req.url, `http://${host}`);
    const check = CHECK_PATH.exec(url.pathname);
    requests.push({ method: req.method, path: url.pathname, currentVersion: check ? decodeURIComponent(check[3]) : null, at: Date.now() });
    if (req.method !== "GET") return end(res, 405);
    if (check) {
      if (current.kind === "none") return end(res, 204);
      if (current.kind === "error") return end(res, current.status ?? 500, "feed unavailable");
      const body = JSON.stringify({
        version: current.version,
        pub_date: "2026-12-01T10:00:00Z",
        notes: current.notes ?? "",
        url: `http://${req.headers.host}${FILE_PATH}`,
        signature: Buffer.from(current.signature, "utf8").toString("base64"),
      });
      res.writeHead(200, { "content-type": "application/json" });
      return res.end(body);
    }
    if (url.pathname === FILE_PATH && current.kind === "update") {
      const bytes = readFileSync(current.file);
      res.writeHead(200, { "content-type": "application/octet-stream", "content-length": bytes.length });
      return res.end(bytes);
    }
    end(res, 404);
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, resolve);
  });
  const bound = server.address().port;
  return {
    url: `http://${host}:${bound}`,
    port: bound,
    requests,
    /** The checks made so far, with the version the program said it runs. */
    checks: () => requests.filter((r) => r.currentVersion !== null),
    set(next) {
      current = next;
    },
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}

function end(res, status, text = "") {
  res.writeHead(status, { "content-type": "text/plain" });
  res.end(text);
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const port = Number(process.env.QUOREL_FAKE_UPDATES_PORT ?? 47804);
  const feed = await startUpdateFeed({ port });
  console.log(`fake update feed ready ${feed.url} (answers: no update)`);
}
