// Every screen of the signed-in program at the smallest window (800 × 600) and at the size it
// opens with: the title bar's controls stay clear of the centred wordmark and of each other, and
// no button or tab label is cut short.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { privateHome, requireDesktop } from "./lib/env.mjs";
import { clearStoredSession, installRecordingBrowser, pageText, startBackendOnBuildPorts, startSignedIn } from "./lib/session.mjs";
import { click } from "./lib/ui.mjs";
import { waitFor } from "./lib/wait.mjs";
import { isViewable, sizeOf, windowsNamed } from "./lib/x11.mjs";

const APP_ID = "com.quorel.quoreldesktop";

// [name, path, text the screen shows once drawn]
const SCREENS = [
  ["voice typing", "/", "Start voice typing in any app by holding"],
  ["transcribe", "/transcribe", "1 Transcription"],
  ["translate", "/translate", "Start your first Translator session."],
  ["projects", "/projects", "Research"],
  ["a project", "/projects/p-research", "No transcriptions yet"],
  ["a transcription", "/transcription/tr1", "Hello team."],
  ["help", "/help", "How to use Voice Typing"],
];
const SETTINGS_TABS = ["System", "Voice Typing", "Recording", "Languages", "Dictionary", "Notifications"];

// What is wrong on the screen now: title-bar pieces overlapping, labels cut short.
const faults = (session) =>
  session.execute(`
    const found = [];
    const bar = document.querySelector('[data-testid="title-bar"]');
    const wordmark = bar.querySelector('svg[aria-label="Quorel"]').getBoundingClientRect();
    const pieces = [...bar.querySelectorAll("button, [data-no-drag] > *")].filter((e) => e.getClientRects().length).map((e) => e.getBoundingClientRect());
    for (const r of pieces) {
      if (r.left < wordmark.right && r.right > wordmark.left) found.push("a title-bar control under the wordmark at " + Math.round(r.left));
      if (r.bottom > bar.getBoundingClientRect().bottom + 1) found.push("a title-bar control below the bar at " + Math.round(r.left));
    }
    for (const label of document.querySelectorAll(".mantine-Button-label, .mantine-Tabs-tabLabel, [role=tab]")) {
      if (label.getClientRects().length && label.scrollWidth > label.clientWidth + 1) found.push("cut label: " + label.innerText.trim());
    }
    return found;`);

describe("every screen at the smallest and the first window size", { concurrency: false }, () => {
  let backend;
  let home;
  let session;
  let window;

  before(async (t) => {
    if (!requireDesktop(t)) return;
    backend = await startBackendOnBuildPorts({ quiet: true });
    home = privateHome();
    const openedUrls = installRecordingBrowser(home);
    const data = join(home.env.XDG_DATA_HOME, APP_ID);
    mkdirSync(data, { recursive: true });
    writeFileSync(
      join(data, "u1-settings.json"),
      JSON.stringify({ isOnboarding: false, isVoiceTypingOnboarding: false, voiceTypingOnboarded: true, isTalveraOnboarding: false, talveraOnboarded: true, isTranslatorOnboarding: false, translatorOnboarded: true }),
    );
    session = await startSignedIn({ binary: process.env.QUOREL_BINARY, home, openedUrls });
    // Of the program's windows named "Quorel", the one this page fills.
    const [width, height] = await session.execute("return [innerWidth, innerHeight];");
    window = windowsNamed("Quorel")
      .filter(isViewable)
      .find((id) => sizeOf(id)?.width === width && sizeOf(id)?.height === height);
    assert.ok(window, "the main window");
  });

  after(async () => {
    if (session) await clearStoredSession(session).catch(() => {});
    await session?.close();
    await backend?.close();
    home?.remove();
  });

  const visit = async (path, shows) => {
    await session.execute(`history.pushState({ usr: null, key: "layout", idx: 0 }, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate", { state: history.state }));`, path);
    await waitFor(`"${shows}" on ${path}`, async () => (await pageText(session)).includes(shows));
  };

  // A screen is judged once its layout has held still for a moment (fonts, lists, the device name).
  const settledFaults = async () => {
    let last = null;
    return waitFor("the screen to settle", async () => {
      const now = JSON.stringify(await faults(session));
      const settled = now === last;
      last = now;
      return settled ? JSON.parse(now) : null;
    }, { intervalMs: 300 });
  };

  for (const size of ["first", "800x600"]) {
    it(`nothing overlaps or is cut at the ${size} size`, async (t) => {
      if (!requireDesktop(t)) return;
      if (size !== "first") {
        const [width, height] = size.split("x");
        // Asked again until the window manager has applied it.
        await waitFor("the page at the new size", async () => {
          execFileSync("xdotool", ["windowsize", window, width, height]);
          const now = await session.execute("return [innerWidth, innerHeight];");
          return now[0] === Number(width) && now[1] === Number(height) ? now : null;
        }, { intervalMs: 500 });
      }
      const found = [];
      for (const [name, path, shows] of SCREENS) {
        await visit(path, shows);
        for (const fault of await settledFaults()) found.push(`${name}: ${fault}`);
      }
      for (const tab of SETTINGS_TABS) {
        await visit("/settings", "Manage your settings and preferences");
        await click(session, '[role="tab"]', tab);
        await waitFor(`the ${tab} tab`, () => session.execute(`return [...document.querySelectorAll('[role="tab"]')].some((e) => e.innerText.trim() === arguments[0] && e.getAttribute("aria-selected") === "true");`, tab));
        for (const fault of await settledFaults()) found.push(`settings, ${tab}: ${fault}`);
      }
      await click(session, '[role="tab"]', "Voice Typing");
      await click(session, "button", "Add your own");
      await waitFor("the custom-style dialog", async () => (await pageText(session)).includes("Create your custom style"));
      for (const fault of await settledFaults()) found.push(`custom-style dialog: ${fault}`);
      await click(session, ".mantine-Modal-content .mantine-Modal-close");
      await waitFor("the dialog closed", async () => !(await pageText(session)).includes("Create your custom style"));
      assert.deepEqual(found, []);
    });
  }
});
