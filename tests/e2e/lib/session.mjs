// A signed-in program against the back-end stand-in, the way a user gets there: the sign-in
// button hands the authorize URL to the browser (here a recording one in the private home), the
// authorize page redirects to a quorel: link, and the system starts the program a second time
// with it. The keyring outlives a private home: the session keys are cleared first and last.
import { spawnSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { join } from "node:path";
import { startBackend } from "../../fakes/backend/server.mjs";
import { DEFAULT_PORT as RECOGNITION_PORT, startRecognitionStandIn } from "../../fakes/recognition/server.mjs";
import { waitFor } from "./wait.mjs";
import { startSession } from "./webdriver.mjs";

export const SESSION_KEYS = ["auth_access_token", "auth_refresh_token", "auth_expires_at", "selected_organization_id", "user_id"];
// The default build settings point the program at these loopback ports.
export const BACKEND_PORTS = { global: 47801, regional: 47802 };

function portFree(port) {
  return new Promise((resolve) => {
    const server = createServer();
    server.once("error", () => resolve(false));
    server.listen(port, "127.0.0.1", () => server.close(() => resolve(true)));
  });
}

// Starts the back-end stand-in on the build's ports, once another run on this machine has let
// them go.
export async function startBackendOnBuildPorts(options = {}) {
  await waitFor(
    "the back-end ports to be free",
    async () => (await portFree(BACKEND_PORTS.global)) && (await portFree(BACKEND_PORTS.regional)),
    { timeoutMs: 120000, intervalMs: 250 },
  );
  return startBackend({ ...options, ports: BACKEND_PORTS });
}

// Starts the recognition stand-in on the build's port (the only one the pages may connect to),
// once another run on this machine has let it go.
export async function startRecognitionOnBuildPort(options = {}) {
  await waitFor("the recognition port to be free", () => portFree(RECOGNITION_PORT), { timeoutMs: 120000, intervalMs: 250 });
  return startRecognitionStandIn({ ...options, port: RECOGNITION_PORT });
}

// A browser that only writes down what it is asked to open; answers the URLs opened so far.
export function installRecordingBrowser(home) {
  const urls = join(home.root, "opened-urls");
  const script = join(home.root, "record-url");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${urls}'\n`);
  chmodSync(script, 0o755);
  const applications = join(home.env.XDG_DATA_HOME, "applications");
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    join(applications, "e2e-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=E2E browser\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;\nNoDisplay=true\n`,
  );
  const handlers = "x-scheme-handler/http=e2e-browser.desktop\nx-scheme-handler/https=e2e-browser.desktop\ntext/html=e2e-browser.desktop\n";
  writeFileSync(join(home.env.XDG_CONFIG_HOME, "mimeapps.list"), `[Default Applications]\n${handlers}`);
  home.env.BROWSER = script;
  return () => (existsSync(urls) ? readFileSync(urls, "utf8").split("\n").filter(Boolean) : []);
}

export const pageText = (session) => session.execute("return document.body ? document.body.innerText : '';");

export async function clickButton(session, text) {
  const clicked = await session.execute(
    `const b = [...document.querySelectorAll("button")].find((e) => e.innerText.trim() === arguments[0]);
     if (b) b.click();
     return !!b;`,
    text,
  );
  if (!clicked) throw new Error(`no button "${text}"`);
}

export async function clearStoredSession(session) {
  for (const key of SESSION_KEYS) await session.invoke("secure_store_delete", { key });
}

// Signs in from the sign-in screen of the "settings" window; resolves once it has gone.
// Starts the program in `home` and signs it in through the stand-in. The keyring outlives a private
// home: a session left by an earlier run is cleared first.
export async function startSignedIn({ binary, home, openedUrls }) {
  let session = await startSession({ binary, env: home.env });
  try {
    await session.window("settings");
    if ((await session.invoke("secure_store_get", { key: "auth_access_token" })).ok) {
      await clearStoredSession(session);
      await session.close();
      session = await startSession({ binary, env: home.env });
    }
    await signIn(session, { home, openedUrls, binary });
    return session;
  } catch (error) {
    await session.close().catch(() => {});
    throw error;
  }
}

export async function signIn(session, { home, openedUrls, binary }) {
  await session.window("settings");
  await waitFor("the sign-in screen", async () => (await pageText(session)).includes("Get started with Quorel"));
  await clickButton(session, "Sign in with Quorel account");
  const authorize = await waitFor("the authorize URL handed to the browser", () => openedUrls().find((u) => u.includes("/o/authorize/")));
  const answer = await fetch(authorize, { redirect: "manual" });
  const redirect = answer.headers.get("location");
  if (answer.status !== 302 || !redirect?.startsWith("quorel://auth-redirect?")) throw new Error(`authorize answered ${answer.status} ${redirect}`);
  const second = spawnSync(binary, [redirect], { env: home.env, cwd: home.root, timeout: 20000, encoding: "utf8" });
  if (second.status !== 0) throw new Error(`second launch ended with ${second.status}: ${second.stderr}`);
  await waitFor("the sign-in screen to go", async () => !(await pageText(session)).includes("Get started with Quorel"));
}
