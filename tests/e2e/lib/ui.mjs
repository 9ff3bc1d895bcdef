// What a user does on the pages, over WebDriver: clicking by text or label, typing through the
// keyboard, reading the list rows and the recording button. Every step waits on a condition.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { waitFor } from "./wait.mjs";
import { activeWindow, isViewable, sizeOf, windowsNamed } from "./x11.mjs";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

/** Clicks the first element matching the selector whose text or label is exactly `text` (any when absent). */
export async function click(session, selector, text) {
  const clicked = await waitFor(`${selector} "${text ?? ""}"`, () =>
    session.execute(
      `const el = [...document.querySelectorAll(arguments[0])].find((e) => arguments[1] === null || e.innerText.trim() === arguments[1] || e.getAttribute("aria-label") === arguments[1]);
       if (el) el.click();
       return !!el;`,
      selector,
      text ?? null,
    ),
  );
  assert.ok(clicked);
}

/** Types into the input found by the selector through WebDriver's keyboard, replacing its text; `enter` presses Enter afterwards. */
export async function typeInto(session, selector, value, { enter = false } = {}) {
  // A field may still be disabled (a dialog loading its choices) or fading in: wait until it can take keys.
  await waitFor(`the field ${selector} to take input`, () =>
    session.execute(`const input = document.querySelector(arguments[0]); return !!input && !input.disabled && input.getClientRects().length > 0;`, selector),
  );
  const found = await waitFor(`the field ${selector}`, () => session.command("POST", "/element", { using: "css selector", value: selector }).catch(() => null));
  const id = found[ELEMENT];
  // Select what is there, so the typing replaces it.
  await session.execute(`const input = document.querySelector(arguments[0]); input.focus(); input.select(); return true;`, selector);
  await session.command("POST", `/element/${id}/value`, { text: value + (enter ? "\uE007" : "") });
}

/** The record ids of the list rows shown. */
export const rowIds = (session) => session.execute(`return [...document.querySelectorAll('[data-testid="transcription-row"]')].map((r) => r.getAttribute("data-id"));`);

export const pathname = (session) => session.execute("return window.location.pathname;");

/** The recording button's state ("idle", "recording", "paused", ...), or null when none is shown. */
export const buttonState = (session) => session.execute(`const b = document.querySelector("[data-state]"); return b ? b.getAttribute("data-state") : null;`);

export async function clickLabel(session, label) {
  const clicked = await session.execute(`const b = document.querySelector('[aria-label="' + arguments[0] + '"]'); if (b) b.click(); return !!b;`, label);
  if (!clicked) throw new Error(`no control labelled "${label}"`);
}

export const clickLink = (session, text) =>
  session.execute(`const a = [...document.querySelectorAll("a, button")].find((e) => e.innerText.trim() === arguments[0]); if (a) a.click(); return !!a;`, text);

export const liveText = (session) => session.execute(`return [...document.querySelectorAll('[data-testid="live-text"], [data-testid="live-transcript"]')].map((e) => e.innerText).join(" ");`);

/**
 * Pauses a running recording, saves it and waits for the saved record's page; answers the new
 * record's id (one not in `before`).
 */
export async function saveAndWaitForRecord(session, before, { type = "transcription" } = {}) {
  if ((await buttonState(session)) === "recording") await clickLabel(session, "Pause recording");
  await waitFor("the paused state", async () => (await buttonState(session)) === "paused");
  await clickLabel(session, "Save recording");
  const pattern = new RegExp(`^/${type}/[0-9a-f-]+$`);
  const path = await waitFor(
    "the record's page",
    async () => {
      const p = await pathname(session);
      return pattern.test(p) ? p : null;
    },
    { timeoutMs: 60_000 },
  );
  const id = path.split("/").pop();
  assert.ok(!before.includes(id));
  return id;
}

/**
 * Clicks the middle of the first element matching the selector (and whose text or label is
 * exactly `text`, when given) with the X pointer, as a person does: the click goes through the X
 * server into the window `windowId` (the page fills it), in order with any keys typed before it.
 */
export async function pointerClick(session, windowId, selector, text) {
  const box = await waitFor(`${selector} "${text ?? ""}" on screen`, () =>
    session.execute(
      `const el = [...document.querySelectorAll(arguments[0])].find((e) => arguments[1] === null || e.innerText.trim() === arguments[1] || e.getAttribute("aria-label") === arguments[1]);
       if (!el) return null;
       const r = el.getBoundingClientRect();
       return r.width > 0 && r.height > 0 ? { x: r.x + r.width / 2, y: r.y + r.height / 2 } : null;`,
      selector,
      text ?? null,
    ),
  );
  // Relative to the window itself: the X server translates, whatever the window manager's frame.
  execFileSync("xdotool", ["mousemove", "--window", windowId, "--sync", String(Math.round(box.x)), String(Math.round(box.y)), "click", "1"]);
}

/** Types through the X keyboard into whatever has the focus, `delayMs` between keys as a person types. */
export function typeKeys(text, delayMs = 90) {
  execFileSync("xdotool", ["type", "--delay", String(delayMs), text]);
}

/** The X window the page fills, raised and given the keyboard, as a person's click would. */
export async function mainWindowTakingKeys(session) {
  // Of the program's windows named "Quorel", the one this page fills.
  const [width, height] = await session.execute("return [innerWidth, innerHeight];");
  const window = windowsNamed("Quorel")
    .filter(isViewable)
    .find((id) => sizeOf(id)?.width === width && sizeOf(id)?.height === height);
  assert.ok(window, "the main window");
  execFileSync("xdotool", ["windowactivate", "--sync", window]);
  await waitFor("the main window to take the keys", () => activeWindow() === window);
  return window;
}
