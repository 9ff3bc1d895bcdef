// The real program under the headless desktop, driven through WebKitWebDriver: both windows run
// the embedded front end on the app's own origin and reach native code through the bridge.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { privateHome, requireDesktop } from "./lib/env.mjs";
import { startSession } from "./lib/webdriver.mjs";
import { waitFor } from "./lib/wait.mjs";
import {
  activeWindow,
  coversNothing,
  frameOf,
  isViewable,
  requestClose,
  startCompositor,
  windowUnderPointer,
  windowsNamed,
} from "./lib/x11.mjs";

describe("the program's windows", { concurrency: false }, () => {
  let home;
  let session;

  before(async (t) => {
    if (!requireDesktop(t)) return;
    home = privateHome();
    session = await startSession({ binary: process.env.QUOREL_BINARY, env: home.env });
  });

  after(async () => {
    await session?.close();
    home?.remove();
  });

  for (const label of ["settings", "overlay"]) {
    it(`"${label}" runs the embedded front end on app://localhost`, async (t) => {
      if (!requireDesktop(t)) return;
      await session.window(label);
      const page = await waitFor(`the front end in "${label}"`, async () => {
        const state = await session.execute(`
          const root = document.getElementById("root");
          return {
            href: location.href,
            secure: window.isSecureContext,
            rendered: !!root && root.childElementCount > 0,
            moduleScripts: document.querySelectorAll('script[type="module"]').length,
            loaded: performance.getEntriesByType("resource").map((entry) => new URL(entry.name).pathname),
          };`);
        return state.rendered ? state : null;
      });
      assert.match(page.href, /^app:\/\/localhost\//);
      assert.equal(page.secure, true);
      assert.ok(page.moduleScripts >= 1, "the page loads its bundle as a module script");
      if (label === "overlay") {
        // Its own small entry: the dictation overlay, never the settings screens.
        assert.match(page.href, /\/overlay\.html$/);
        const screens = page.loaded.filter((path) => /\/(RoutedApp|SettingsPage|LoginScreen|VoiceTypingHome)-/.test(path));
        assert.deepEqual(screens, [], `the overlay loaded ${page.loaded.join(", ")}`);
      }
    });
  }

  it("answers commands and rejects unknown ones by name", async (t) => {
    if (!requireDesktop(t)) return;
    await session.window("settings");
    assert.deepEqual(await session.invoke("is_dev_build"), { ok: false });
    const unknown = await session.invoke("no_such_command", {});
    assert.equal(typeof unknown.err, "string");
    assert.match(unknown.err, /no_such_command/);
    const unknownFacility = await session.invoke("plugin:nothing|here", {});
    assert.match(unknownFacility.err, /nothing/);
  });

  it("hands a large answer over whole, and nothing to a page guessing at answers", async (t) => {
    if (!requireDesktop(t)) return;
    await session.window("settings");
    const value = Array.from({ length: 30_000 }, (_, i) => ({ i, text: `record ${i} — é` }));
    const { ok: rid } = await session.invoke("plugin:store|load", { path: "large-answer.json", autoSave: false });
    assert.deepEqual(await session.invoke("plugin:store|set", { rid, key: "records", value }), { ok: null });
    // The store answers [value, present].
    const { ok: [records, present] } = await session.invoke("plugin:store|get", { rid, key: "records" });
    assert.equal(present, true);
    assert.equal(records.length, 30_000);
    assert.deepEqual(records[29_999], { i: 29_999, text: "record 29999 — é" });
    const guessed = await session.executeAsync(`const done = arguments[0];
      fetch("/__reply/" + "0".repeat(32)).then((r) => done(r.status), () => done("refused"));`);
    assert.equal(guessed, "refused");
  });

  it("hands a large list of objects over whole and in order, whatever its texts hold", async (t) => {
    if (!requireDesktop(t)) return;
    await session.window("settings");
    // Texts that look like the seams between two objects of the list, quotes and a nested list
    // of objects among them; a few megabytes in all.
    const texts = ['}, {', '"},{"', "a},{b", "]}", '{"ok":[', "✓ é 𝄞", "\\},{\\"];
    const records = {};
    for (let i = 0; i < 8000; i++)
      records[`k${i}`] = { i, text: `${texts[i % texts.length]} record ${i} ${"x".repeat(i % 300)}`, nested: i % 1000 === 7 ? [{ a: "},{" }, { b: 1 }] : null };
    const data = join(home.env.XDG_DATA_HOME, "com.quorel.quoreldesktop");
    mkdirSync(data, { recursive: true });
    writeFileSync(join(data, "large-list.json"), JSON.stringify(records));
    const { ok: rid } = await session.invoke("plugin:store|load", { path: "large-list.json", autoSave: false });
    const { ok: values } = await session.invoke("plugin:store|values", { rid });
    assert.equal(values.length, 8000);
    assert.deepEqual(values, Object.values(records));
  });

  it("holds its pages to their content security policy", async (t) => {
    if (!requireDesktop(t)) return;
    await session.window("settings");
    await session.execute(`
      window.__violations = [];
      document.addEventListener("securitypolicyviolation", (e) => window.__violations.push(e.effectiveDirective));
      const script = document.createElement("script");
      script.textContent = "window.__inlineRan = true;";
      document.head.appendChild(script);
      window.__foreign = "pending";
      fetch("http://127.0.0.1:9/foreign").then(() => { window.__foreign = "answered"; }, () => { window.__foreign = "refused"; });
      return true;`);
    const seen = await waitFor("both violations to be reported", async () => {
      const state = await session.execute("return { violations: window.__violations, inlineRan: window.__inlineRan === true, foreign: window.__foreign };");
      return state.violations.some((v) => v.startsWith("script-src")) && state.violations.includes("connect-src") && state.foreign !== "pending" ? state : null;
    });
    assert.equal(seen.inlineRan, false);
    assert.equal(seen.foreign, "refused");
  });

  it("rejects a call with a missing argument naming the command and the key", async (t) => {
    if (!requireDesktop(t)) return;
    await session.window("settings");
    // Commands whose first argument is a required text; the first one wired in is used.
    const candidates = [
      ["set_audio_device", "deviceId"],
      ["start_audio_level_monitor", "deviceId"],
      ["get_recording", "id"],
      ["delete_recording", "id"],
      ["get_webview_url", "label"],
      ["get_transcriptions", "organizationId"],
      ["secure_store_get", "key"],
      ["get_text_style", "id"],
    ];
    for (const [command, key] of candidates) {
      const { err } = await session.invoke(command, {});
      if (err === `command ${command} not found`) continue;
      assert.equal(typeof err, "string");
      assert.ok(err.includes(command) && err.includes(key), err);
      return;
    }
    t.skip("none of the commands with a required argument is wired in yet");
  });

  it("delivers an emitted event to both windows, and emit_to to one", async (t) => {
    if (!requireDesktop(t)) return;
    const listen = `
      window.__e2eEvents = [];
      window.__QUOREL__.listen("e2e_ping", (e) => window.__e2eEvents.push(e.payload));
      return true;`;
    for (const label of ["settings", "overlay"]) {
      await session.window(label);
      await session.execute(listen);
    }
    await session.window("settings");
    const payload = { text: "</script>\"'\u2028ü", n: 1 };
    assert.deepEqual(await session.invoke("plugin:event|emit", { event: "e2e_ping", payload }), { ok: null });
    assert.deepEqual(await session.invoke("plugin:event|emit_to", { target: "overlay", event: "e2e_ping", payload: 2 }), {
      ok: null,
    });
    for (const [label, expected] of [
      ["settings", [payload]],
      ["overlay", [payload, 2]],
    ]) {
      await session.window(label);
      const received = await waitFor(`the events in "${label}"`, async () => {
        const events = await session.execute("return window.__e2eEvents;");
        return events.length >= expected.length ? events : null;
      });
      assert.deepEqual(received, expected);
    }
  });

  it("delivers a page's own emit once to each window, its own listeners after the shell's answer", async (t) => {
    if (!requireDesktop(t)) return;
    for (const label of ["settings", "overlay"]) {
      await session.window(label);
      await session.execute(`
        window.__e2eOwn = [];
        window.__QUOREL__.listen("e2e_own", (e) => window.__e2eOwn.push(e.payload));
        return true;`);
    }
    await session.window("settings");
    // Several emits in one task go to the shell together; each is delivered on its own, in order.
    const heardAtAnswer = await session.executeAsync(`
      const done = arguments[arguments.length - 1];
      const bridge = window.__QUOREL__;
      Promise.all([bridge.emit("e2e_own", { n: 1, gone: undefined }), bridge.emit("e2e_own", 2), bridge.emit("e2e_own", [0, 255])])
        .then(() => done(window.__e2eOwn.slice()), (err) => done({ err: String(err) }));`);
    assert.deepEqual(heardAtAnswer, [{ n: 1 }, 2, [0, 255]]);
    // A round trip later nothing more came back to the emitting window.
    assert.deepEqual(await session.invoke("plugin:app|version", {}).then(() => session.execute("return window.__e2eOwn;")), [{ n: 1 }, 2, [0, 255]]);
    await session.window("overlay");
    const received = await waitFor("the events in the other window", async () => {
      const events = await session.execute("return window.__e2eOwn;");
      return events.length >= 3 ? events : null;
    });
    assert.deepEqual(received, [{ n: 1 }, 2, [0, 255]]);
  });

  it("delivers a byte-array event once decoded: numbers to listen, a Uint8Array to listenBytes", async (t) => {
    if (!requireDesktop(t)) return;
    await session.window("settings");
    await session.execute(`
      window.__e2eBytes = [];
      window.__QUOREL__.listen("e2e_bytes", (e) => window.__e2eBytes.push(["plain", Array.isArray(e.payload), Array.from(e.payload)]));
      window.__QUOREL__.listenBytes("e2e_bytes", (e) => window.__e2eBytes.push(["bytes", e.payload instanceof Uint8Array, Array.from(e.payload)]));
      return true;`);
    // Long enough to travel in the compact form, short enough to travel as numbers.
    for (const payload of [Array.from({ length: 300 }, (_, i) => (i * 7) % 256), [1, 2, 255]]) {
      assert.deepEqual(await session.invoke("plugin:event|emit", { event: "e2e_bytes", payload }), { ok: null });
      const received = await waitFor("both listeners", async () => {
        const seen = await session.execute("return window.__e2eBytes.splice(0);");
        return seen.length >= 2 ? seen : null;
      });
      assert.deepEqual(received.sort(), [["bytes", true, payload], ["plain", true, payload]]);
    }
  });

  it("keeps the overlay click-through and unfocused, see-through only while a compositor runs", async (t) => {
    if (!requireDesktop(t)) return;
    const [overlay] = await waitFor("the overlay window", () => {
      const ids = windowsNamed("Recording").filter(isViewable);
      return ids.length ? ids : null;
    });
    // Without a compositor its transparent parts would be black over the whole screen.
    await waitFor("the overlay to cover nothing without a compositor", () => coversNothing(overlay));
    const stopCompositor = startCompositor();
    try {
      await waitFor("the overlay to cover the screen under the compositor", () => !coversNothing(overlay));
      // It covers the whole screen now, so only its empty input shape lets the pointer reach
      // the settings window below it.
      const [settings] = windowsNamed("Quorel").filter(isViewable);
      assert.ok([settings, frameOf(settings)].includes(windowUnderPointer(640, 400)));
      assert.notEqual(activeWindow(), overlay);
    } finally {
      await stopCompositor();
    }
    await waitFor("the overlay to cover nothing again", () => coversNothing(overlay));
  });

  it("hides a window on a close request and keeps running", async (t) => {
    if (!requireDesktop(t)) return;
    const [id] = await waitFor("the settings window on screen", () => {
      const ids = windowsNamed("Quorel").filter(isViewable);
      return ids.length ? ids : null;
    });
    requestClose(id);
    await waitFor("the settings window to be hidden", () => !isViewable(id));
    await session.window("settings");
    assert.deepEqual(await session.invoke("is_dev_build"), { ok: false });
  });

  it("keeps only a bounded amount of unfetched large answers, and none past a page's end", async (t) => {
    if (!requireDesktop(t)) return;
    await session.window("settings");
    // A 2 MB value, read back many times by a page that never fetches the answers: the bridge's
    // message handler is wrapped so the tokens come back here instead of being fetched.
    const { ok: rid } = await session.invoke("plugin:store|load", { path: "unfetched-answers.json", autoSave: false });
    assert.deepEqual(await session.invoke("plugin:store|set", { rid, key: "big", value: "x".repeat(2_000_000) }), { ok: null });
    const collectTokens = (count) =>
      session.executeAsync(
        `const [rid, count, done] = arguments;
         const handler = window.webkit.messageHandlers.quorel;
         const post = handler.postMessage;
         const tokens = [];
         handler.postMessage = (text) => post.call(handler, text).then((reply) => {
           const answer = typeof reply === "string" ? JSON.parse(reply) : reply;
           if (answer && typeof answer.reply === "string") {
             tokens.push(answer.reply);
             return JSON.stringify({ ok: null });
           }
           return reply;
         });
         (async () => {
           for (let i = 0; i < count; i++) await window.__QUOREL__.invoke("plugin:store|get", { rid, key: "big" });
         })().then(() => { handler.postMessage = post; done(tokens); }, (e) => { handler.postMessage = post; done({ error: String(e) }); });`,
        rid,
        count,
      );
    const fetchToken = (token) =>
      session.executeAsync(
        `const [token, done] = arguments;
         fetch("/__reply/" + token).then(async (r) => done(r.ok ? (await r.text()).length : r.status), () => done("refused"));`,
        token,
      );

    // 48 answers of 2 MB (96 MB) left unfetched: the oldest are gone, the newest still there.
    const tokens = await collectTokens(48);
    assert.equal(tokens.length, 48, JSON.stringify(tokens).slice(0, 200));
    assert.equal(await fetchToken(tokens[0]), "refused");
    assert.ok((await fetchToken(tokens[47])) > 2_000_000);

    // A page that goes away takes its unfetched answers with it.
    const left = await collectTokens(2);
    assert.equal(left.length, 2);
    await session.execute("window.__oldPage = true; location.reload(); return true;");
    await waitFor("the page loaded again", async () => {
      const state = await session
        .execute(`return !window.__oldPage && document.readyState === "complete" && !!window.__QUOREL__;`)
        .catch(() => false);
      return state || null;
    });
    assert.equal(await fetchToken(left[1]), "refused");
  });
});
