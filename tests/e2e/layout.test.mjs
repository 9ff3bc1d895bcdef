// Every screen of the signed-in program at the smallest window (800 × 600) and at the size it
// opens with: the title bar's controls stay clear of the centred wordmark and of each other, no
// button or tab label is cut short, and the recording panel's controls stay apart and inside it
// in every state of a session on both recording pages (stopped, recording, paused), with the
// shortest and a long project name in its "Saving to" pill.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { requireDesktop } from "./lib/env.mjs";
import { startSignedInProgram } from "./lib/program.mjs";
import { pageText } from "./lib/session.mjs";
import { buttonState, click, clickLabel } from "./lib/ui.mjs";
import { waitFor } from "./lib/wait.mjs";
import { isViewable, sizeOf, windowsNamed } from "./lib/x11.mjs";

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
// A project whose name is longer than the "Saving to" pill shows.
const LONG_PROJECT = { id: "p-long", organization_id: "org-personal", name: "Quarterly planning with the regional sales teams", description: null, display_icon: "folder", display_color: "#12B886", is_personal: false, member_ids: ["u1"] };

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
    const panel = document.querySelector('[data-testid="recording-panel"]');
    if (panel) {
      const box = panel.getBoundingClientRect();
      const controls = [...panel.querySelectorAll("button, input")]
        .filter((e) => e.getClientRects().length)
        .map((e) => [e.getAttribute("aria-label") || e.innerText.trim(), e.getBoundingClientRect()]);
      controls.forEach(([name, r], i) => {
        if (r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.top < box.top - 0.5 || r.bottom > box.bottom + 0.5) found.push('recording panel: "' + name + '" reaches outside the panel');
        for (const [other, s] of controls.slice(i + 1)) {
          if (r.left < s.right - 0.5 && s.left < r.right - 0.5 && r.top < s.bottom - 0.5 && s.top < r.bottom - 0.5) found.push('recording panel: "' + name + '" overlaps "' + other + '"');
        }
      });
      // Between sessions the empty list's prompt ends above the panel: its chevrons point at the
      // record button. (A session's panel covers the whole page.)
      const prompt = [...document.querySelectorAll('[data-testid="empty-sessions"] :is(img, svg, p)')].map((e) => e.getBoundingClientRect());
      const search = document.querySelector('input[placeholder="Search"]');
      if (prompt.length && panel.querySelector('[data-state="stopped"]')) {
        if (Math.max(...prompt.map((r) => r.bottom)) > box.top + 0.5) found.push("the empty list's prompt reaches under the recording panel");
        if (search && Math.min(...prompt.map((r) => r.top)) < search.getBoundingClientRect().bottom - 0.5) found.push("the empty list's picture reaches over the search field");
      }
      // A text cut short carries its whole text on hover.
      for (const e of panel.querySelectorAll("*")) {
        if (![...e.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim())) continue;
        if (e.clientWidth && e.scrollWidth > e.clientWidth + 1 && e.closest("[title]")?.getAttribute("title") !== e.innerText.trim()) found.push('recording panel: cut text "' + e.innerText.trim() + '"');
      }
    }
    return found;`);

describe("every screen at the smallest and the first window size", { concurrency: false }, () => {
  let fx;
  let session;
  let window;

  before(async (t) => {
    if (!requireDesktop(t)) return;
    fx = await startSignedInProgram({
      binary: process.env.QUOREL_BINARY,
      recognition: { mode: "scripted", script: { text: "Hello from the live view.", msPerToken: 300 } },
    });
    fx.backend.data.projects.push(LONG_PROJECT);
    session = fx.session;
    // Of the program's windows named "Quorel", the one this page fills.
    const [width, height] = await session.execute("return [innerWidth, innerHeight];");
    window = windowsNamed("Quorel")
      .filter(isViewable)
      .find((id) => sizeOf(id)?.width === width && sizeOf(id)?.height === height);
    assert.ok(window, "the main window");
  });

  after(async () => {
    await fx?.stop();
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

  const chooseProject = async (name) => {
    await clickLabel(session, "Saving to");
    await click(session, "button[aria-pressed]", name);
    await waitFor(`"${name}" in the pill`, () => session.execute(`return document.querySelector('[aria-label="Saving to"]').innerText.includes(arguments[0]);`, name));
  };
  const reach = async (state, label) => {
    await clickLabel(session, label);
    await waitFor(`the ${state} state`, async () => (await buttonState(session)) === state, { timeoutMs: 30_000 });
  };

  // The panel of a recording page with a long project chosen: stopped, recording and paused; the
  // session is discarded afterwards and the pill set back to "None".
  const panelStates = async (page) => {
    const found = [];
    await visit(`/${page}`, "Saving to");
    await chooseProject(LONG_PROJECT.name);
    for (const fault of await settledFaults()) found.push(`stopped, long project: ${fault}`);
    await reach("recording", "Start recording");
    for (const fault of await settledFaults()) found.push(`recording: ${fault}`);
    await reach("paused", "Pause recording");
    for (const fault of await settledFaults()) found.push(`paused: ${fault}`);
    await clickLabel(session, "Discard recording");
    await click(session, "button", "Discard");
    await waitFor("the discarded session", async () => (await buttonState(session)) === "stopped", { timeoutMs: 30_000 });
    await chooseProject("None");
    return found;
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
      for (const page of ["transcribe", "translate"]) {
        for (const fault of await panelStates(page)) found.push(`${page}, ${fault}`);
      }
      assert.deepEqual(found, []);
    });
  }
});
