// A small W3C WebDriver client over fetch, for WebKitWebDriver driving the real program.
import { createServer } from "node:net";
import { startGroup, stopGroup } from "./processes.mjs";
import { waitFor } from "./wait.mjs";

/** A free loopback port. */
export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

class WebDriverError extends Error {}

const COMMAND_TIMEOUT_MS = 30_000;

export class Session {
  constructor(base, id, driver) {
    this.base = base;
    this.id = id;
    this.driver = driver;
  }

  async command(method, path, body) {
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      // A page whose main thread never returns must fail the wait that asked, not hang the suite.
      signal: AbortSignal.timeout(COMMAND_TIMEOUT_MS),
    });
    const json = await response.json();
    if (!response.ok) throw new WebDriverError(`${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
    return json.value;
  }

  handles() {
    return this.command("GET", "/window/handles");
  }

  switchTo(handle) {
    return this.command("POST", "/window", { handle });
  }

  execute(script, ...args) {
    return this.command("POST", "/execute/sync", { script, args });
  }

  // `script` gets its arguments and a final `done` callback.
  executeAsync(script, ...args) {
    return this.command("POST", "/execute/async", { script, args });
  }

  // Switches to the application window whose bridge carries `label`.
  async window(label) {
    return waitFor(`the window "${label}"`, async () => {
      for (const handle of await this.handles()) {
        await this.switchTo(handle);
        const found = await this.execute("return window.__QUOREL__ ? window.__QUOREL__.label : null;").catch(() => null);
        if (found === label) return handle;
      }
      return null;
    });
  }

  // Calls a command through the bridge in the current window: {ok: value} or {err: value}.
  invoke(cmd, payload) {
    return this.executeAsync(
      `const [cmd, payload, done] = arguments;
       window.__QUOREL__.invoke(cmd, payload).then((ok) => done({ ok: ok === undefined ? null : ok }), (err) => done({ err }));`,
      cmd,
      payload ?? {},
    );
  }

  // Ends the session and waits until the driver, the program and its web processes have exited.
  async close() {
    try {
      // A driver whose browser was killed may never answer: the driver is stopped either way.
      await fetch(`${this.base}/session/${this.id}`, { method: "DELETE", signal: AbortSignal.timeout(10_000) }).catch(() => {});
    } finally {
      await this.driver.stop();
    }
  }
}

// Starts WebKitWebDriver and, through it, the program with `--automation` in `env`.
export async function startSession({ binary, env, args = [] }) {
  const port = await freePort();
  // The driver starts the program, which starts its web processes: all in the driver's group.
  const process_ = startGroup("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  process_.stderr.on("data", (chunk) => (stderr += chunk));
  const driver = { pid: process_.pid, stop: () => stopGroup(process_) };
  const base = `http://127.0.0.1:${port}`;
  try {
    await waitFor("WebKitWebDriver", async () => (await fetch(`${base}/status`)).ok);
    const response = await fetch(`${base}/session`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({
        capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation", ...args] } } },
      }),
    });
    const json = await response.json();
    if (!response.ok) throw new Error(`no session: ${json.value?.message} ${stderr}`);
    return new Session(base, json.value.sessionId, driver);
  } catch (error) {
    await driver.stop();
    throw error;
  }
}
