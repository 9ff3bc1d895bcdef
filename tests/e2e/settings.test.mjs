// The settings page in the real program, as a signed-in user uses it: a text style created and
// chosen there shapes the next dictation (the back-end stand-in's formatter shows the style's
// prompt in the text it returns), "Launch at Login" is on from the first sign-in and writes and
// removes the autostart entry of the private home, and a bug report typed the moment its dialog
// opens keeps every key.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { requireDesktop } from "./lib/env.mjs";
import { pageText } from "./lib/session.mjs";
import { mainWindowTakingKeys, pointerClick, typeKeys } from "./lib/ui.mjs";
import { waitFor } from "./lib/wait.mjs";
import { activeWindow, windowsNamed } from "./lib/x11.mjs";
import { dictate, startVoiceTyping, watchOverlay } from "./lib/voice.mjs";

// Clicks the first element matching `css` whose text or accessible label is `name`.
// Waits for it to be there: the page may still be rendering what the previous step asked for.
async function click(session, css, name) {
  await waitFor(`something to click: ${css} "${name}"`, () =>
    session.execute(
      `const [css, name] = arguments;
       const el = [...document.querySelectorAll(css)].find((e) => e.getAttribute("aria-label") === name || e.innerText?.trim() === name);
       if (el) el.click();
       return !!el;`,
      css,
      name,
    ),
  );
}

// Types into a field with real key events (the WebDriver element command), found by its label.
async function type(session, label, text) {
  const id = await session.execute(
    `const label = [...document.querySelectorAll("label")].find((l) => l.innerText.trim() === arguments[0]);
     const field = label ? document.getElementById(label.htmlFor) : document.querySelector('[aria-label="' + arguments[0] + '"]');
     return field ? field.id || (field.id = "e2e-" + Math.random().toString(36).slice(2)) : null;`,
    label,
  );
  if (!id) throw new Error(`no field "${label}"`);
  const element = await session.command("POST", "/element", { using: "css selector", value: `#${id}` });
  await session.command("POST", `/element/${Object.values(element)[0]}/value`, { text });
}

const showing = (session, text) => waitFor(`"${text}" on the page`, async () => (await pageText(session)).includes(text));

async function openSettings(session, tab) {
  await session.window("settings");
  // The main layout may still be coming up right after sign-in.
  await waitFor('the "Settings" button', () => click(session, "button", "Settings").then(() => true, () => false));
  await showing(session, "Manage your settings and preferences");
  await click(session, '[role="tab"]', tab);
}

describe("the settings page", { concurrency: false }, () => {
  let fx;

  before(async (t) => {
    if (!requireDesktop(t)) return;
    fx = await startVoiceTyping({ binary: process.env.QUOREL_BINARY });
  });

  after(() => fx?.stop());

  it("a custom style created and chosen there is applied to the next dictation", async (t) => {
    if (!requireDesktop(t)) return;
    const { session, recognition, speech, target } = fx;
    await openSettings(session, "Voice Typing");
    await showing(session, "Enable smart formatting");
    await click(session, "button", "Add your own");
    await showing(session, "Create your custom style");
    await type(session, "Style description", "Talk like a pirate");
    await type(session, "Give it a name", "Pirate");
    await click(session, "button", "Create");
    // The native side stores the style and the list refreshes; choosing the card saves it.
    await waitFor("the new style's card", () => session.execute(`return !!document.querySelector('[role="radio"][aria-label="Pirate"]');`));
    await click(session, '[role="radio"]', "Pirate");
    await waitFor("the card to be selected", () => session.execute(`return document.querySelector('[role="radio"][aria-label="Pirate"]').getAttribute("aria-checked") === "true";`));

    await target.clear();
    await target.present();
    await waitFor("the text target to be the active window", () => windowsNamed(target.title).includes(activeWindow()));
    const spoken = "Bring the treasure map.";
    recognition.setScript({ text: spoken, msPerToken: 150 });
    const overlay = await watchOverlay(session);
    await dictate({ overlay, speech, recognition, sessionsBefore: recognition.sessions.length });
    // The stand-in's formatter names the style and the custom prompt it was given.
    await waitFor("the styled dictation in the text field", () => target.field === `[plain: Talk like a pirate] ${spoken} `, { timeoutMs: 30000 });
  });

  it("Launch at Login is registered at the first sign-in, and removes and adds the autostart entry of this home", async (t) => {
    if (!requireDesktop(t)) return;
    const { session, home, binary } = fx;
    const entry = join(home.env.XDG_CONFIG_HOME, "autostart", "Quorel.desktop");
    // Start-up ran before anyone was signed in; the sign-in gave the first organization its
    // settings, and with nothing stored there the login item is on, as the switch shows.
    await waitFor("the autostart entry after the first sign-in", () => existsSync(entry));

    await openSettings(session, "System");
    await showing(session, "Launch at Login");
    const checked = () => session.execute(`return document.querySelector('input[aria-label="Launch at Login"]').checked;`);
    assert.equal(await checked(), true);

    await click(session, "input", "Launch at Login");
    await waitFor("the switch to show off", async () => (await checked()) === false);
    await waitFor("the autostart entry to go", () => !existsSync(entry));

    await click(session, "input", "Launch at Login");
    await waitFor("the switch to show on", async () => (await checked()) === true);
    await waitFor("the autostart entry", () => existsSync(entry));
    const text = readFileSync(entry, "utf8");
    assert.match(text, /^Type=Application$/m);
    assert.ok(text.includes(`Exec=${binary}`) || text.includes(`Exec="${binary}"`), text);

    await click(session, "input", "Launch at Login");
    await waitFor("the autostart entry to go", () => !existsSync(entry));
  });

  it("a bug report typed right after its dialog opens keeps every key, in the message", async (t) => {
    if (!requireDesktop(t)) return;
    await openSettings(fx.session, "System");
    const window = await mainWindowTakingKeys(fx.session);
    // Name and e-mail come filled in from the account; the keys follow the click at once.
    await fx.session.execute(`[...document.querySelectorAll("button")].find((b) => b.innerText.trim() === "Report a bug").scrollIntoView({ block: "center" }); return true;`);
    await pointerClick(fx.session, window, "button", "Report a bug");
    typeKeys("The window froze after saving");
    const message = 'textarea[placeholder="Describe the issue in detail..."]';
    await waitFor("the message typed", async () => (await fx.session.execute(`return document.querySelector(arguments[0])?.value;`, message)) === "The window froze after saving");
    await click(fx.session, "button", "Cancel");
  });
});
