// Sign-in in the real program against the back-end stand-in: the test plays the browser (a
// recording browser registered in the private home receives the authorize URL from the
// opener), calls the authorize page, and delivers the redirect as a second launch. The session
// then survives a restart through the secure store, an expired token is refreshed, and signing
// out clears it.
//
// The program is built with the default (loopback) build settings, so the stand-in listens on
// the ports they name.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { startBackend } from "../fakes/backend/server.mjs";
import { privateHome, requireDesktop } from "./lib/env.mjs";
import { startSession } from "./lib/webdriver.mjs";
import { BACKEND_PORTS, clickButton, installRecordingBrowser, pageText, SESSION_KEYS } from "./lib/session.mjs";
import { waitFor } from "./lib/wait.mjs";

const GLOBAL_PORT = BACKEND_PORTS.global;

describe("sign-in against the back-end stand-in", { concurrency: false }, () => {
  let backend;
  let home;
  let session;
  let openedUrls;

  const start = async () => {
    session = await startSession({ binary: process.env.QUOREL_BINARY, env: home.env });
    await session.window("settings");
  };
  const restart = async () => {
    await session.close();
    session = undefined;
    await start();
  };
  const tokenGrants = () => backend.requests.filter((r) => r.path === "/o/token/").map((r) => r.body?.grant_type);

  before(async (t) => {
    if (!requireDesktop(t)) return;
    backend = await startBackend({ ports: BACKEND_PORTS });
    home = privateHome();
    openedUrls = installRecordingBrowser(home);
    await start();
    // The keyring outlives the private home: start without a session left by an earlier run.
    for (const key of SESSION_KEYS) assert.deepEqual(await session.invoke("secure_store_delete", { key }), { ok: null }, key);
    await restart();
  });

  after(async () => {
    if (session) for (const key of SESSION_KEYS) await session.invoke("secure_store_delete", { key }).catch(() => {});
    await session?.close();
    await backend?.close();
    home?.remove();
  });

  const ready = (t) => requireDesktop(t);

  // A later launch of the program with `args`; it hands them over and ends.
  const launch = (args) =>
    new Promise((resolve, reject) => {
      const child = spawn(process.env.QUOREL_BINARY, args, { env: home.env, cwd: home.root, stdio: ["ignore", "ignore", "pipe"] });
      let stderr = "";
      child.stderr.on("data", (chunk) => (stderr += chunk));
      const timer = setTimeout(() => child.kill("SIGKILL"), 20000);
      child.once("error", reject);
      child.once("exit", (status) => {
        clearTimeout(timer);
        resolve({ status, stderr });
      });
    });

  // Plays the browser for one sign-in: the authorize page answers with the redirect, which a
  // second launch of the program hands to the running one.
  const signIn = async () => {
    const opened = openedUrls().length;
    await waitFor("the sign-in screen", async () => (await pageText(session)).includes("Get started with Quorel"));
    await clickButton(session, "Sign in with Quorel account");

    const authorize = await waitFor("the authorize URL handed to the browser", () =>
      openedUrls()
        .slice(opened)
        .find((u) => u.includes("/o/authorize/")),
    );
    const url = new URL(authorize);
    assert.equal(url.origin, `http://127.0.0.1:${GLOBAL_PORT}`);
    assert.equal(url.searchParams.get("code_challenge_method"), "S256");
    const answer = await fetch(authorize, { redirect: "manual" });
    assert.equal(answer.status, 302);
    const redirect = answer.headers.get("location");
    assert.match(redirect, /^quorel:\/\/auth-redirect\?code=/);

    const second = await launch([redirect]);
    assert.equal(second.status, 0, `second launch: ${second.stderr}`);
    await waitFor("the sign-in screen to go", async () => !(await pageText(session)).includes("Get started with Quorel"));
  };

  it("signs in through the browser and the deep link", async (t) => {
    if (!ready(t)) return;
    await signIn();
    assert.deepEqual(tokenGrants(), ["authorization_code"]);
    const info = backend.requests.filter((r) => r.path === "/api/v1/user/info").at(-1);
    assert.equal(info.status, 200);
    assert.equal(info.headers["x-os"], "linux");
    const stored = await session.invoke("secure_store_get", { key: "selected_organization_id" });
    assert.deepEqual(stored, { ok: "org-personal" });
  });

  it("restores the session after a restart", async (t) => {
    if (!ready(t)) return;
    const before = backend.requests.length;
    await restart();
    await waitFor("the restored session's user information", () =>
      backend.requests.slice(before).some((r) => r.path === "/api/v1/user/info" && r.status === 200 && r.user === "u1"),
    );
    assert.ok(!(await pageText(session)).includes("Get started with Quorel"));
  });

  it("refreshes a token that is about to expire before using it", async (t) => {
    if (!ready(t)) return;
    assert.deepEqual(await session.invoke("secure_store_set", { key: "auth_expires_at", value: String(Date.now()) }), { ok: null });
    const before = backend.requests.length;
    await restart();
    await waitFor("a refresh and then the user information", () => {
      const later = backend.requests.slice(before);
      const refresh = later.findIndex((r) => r.path === "/o/token/" && r.body?.grant_type === "refresh_token" && r.status === 200);
      return refresh >= 0 && later.slice(refresh).some((r) => r.path === "/api/v1/user/info" && r.status === 200);
    });
  });

  it("signs out when the back end no longer knows the token, and clears the stored session", async (t) => {
    if (!ready(t)) return;
    await fetch(`http://127.0.0.1:${GLOBAL_PORT}/__admin/tokens/revoke`, { method: "POST" });
    await restart();
    await waitFor("the sign-in screen", async () => (await pageText(session)).includes("Get started with Quorel"));
    for (const key of SESSION_KEYS) {
      assert.deepEqual(await session.invoke("secure_store_get", { key }), { ok: null }, key);
    }
  });

  it("signs out from the account menu and forgets the stored session", async (t) => {
    if (!ready(t)) return;
    // A user who has been through the onboarding lands on the main layout with its account menu.
    const { ok: rid } = await session.invoke("plugin:store|load", { path: "u1-settings.json", autoSave: false });
    assert.deepEqual(await session.invoke("plugin:store|set", { rid, key: "isOnboarding", value: false }), { ok: null });
    assert.deepEqual(await session.invoke("plugin:store|save", { rid }), { ok: null });
    await signIn();
    assert.deepEqual(await session.invoke("secure_store_get", { key: "selected_organization_id" }), { ok: "org-personal" });
    const opened = await waitFor("the account menu", () =>
      session.execute(`
        const account = document.querySelector('button[aria-label="Account"]');
        if (account) account.click();
        return !!account;`),
    );
    assert.ok(opened);
    // Menu entries act on the press.
    await waitFor("the Logout entry", () =>
      session.execute(`
        const item = [...document.querySelectorAll('[role="menuitem"]')].find((e) => e.innerText.trim() === "Logout");
        if (item) item.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
        return !!item;`),
    );
    await waitFor("the sign-in screen", async () => (await pageText(session)).includes("Get started with Quorel"));
    for (const key of SESSION_KEYS) {
      assert.deepEqual(await session.invoke("secure_store_get", { key }), { ok: null }, key);
    }
  });

  // An animation left running where nothing changes (a placeholder's pulse behind loaded
  // content) costs a frame of every display refresh for as long as the program is open.
  it("runs no animation in either window once the signed-in home has loaded", async (t) => {
    if (!ready(t)) return;
    // A user past every introduction lands on the voice-typing home and its shortcut card.
    const { ok: rid } = await session.invoke("plugin:store|load", { path: "u1-settings.json", autoSave: false });
    for (const [key, value] of [["isOnboarding", false], ["isVoiceTypingOnboarding", false], ["voiceTypingOnboarded", true]])
      assert.deepEqual(await session.invoke("plugin:store|set", { rid, key, value }), { ok: null });
    assert.deepEqual(await session.invoke("plugin:store|save", { rid }), { ok: null });
    await signIn();
    await waitFor("the voice-typing home", async () => (await pageText(session)).includes("Start voice typing in any app by holding"));
    for (const label of ["settings", "overlay"]) {
      await session.window(label);
      // Transitions end by themselves; an endless animation keeps this wait failing.
      await waitFor(`no running animation in "${label}"`, async () => {
        const running = await session.execute(`
          return document.getAnimations().filter((a) => a.playState === "running").map((a) =>
            (a.animationName || a.transitionProperty) + " on " + (a.effect?.target?.className || a.effect?.target?.tagName));`);
        if (running.length > 0) throw new Error(running.join(", "));
        return true;
      }, { timeoutMs: 10000 });
    }
    await session.window("settings");
  });
});
