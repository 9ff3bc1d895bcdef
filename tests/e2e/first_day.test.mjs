// The first day of a new user, end to end in the real program: sign in, the first-run
// onboarding (the microphone test shows the level of speech played into the virtual
// microphone), the voice-typing introduction whose demo is completed with the held shortcut and
// real speech on all three tabs, and then a dictation into another application's text field.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { after, before, describe, it } from "node:test";
import { requireDesktop } from "./lib/env.mjs";
import { clickButton, pageText } from "./lib/session.mjs";
import { dictate, play, pressShortcut, releaseShortcut, startVoiceTyping, watchOverlay } from "./lib/voice.mjs";
import { waitFor } from "./lib/wait.mjs";
import { activeWindow, isViewable, windowsNamed } from "./lib/x11.mjs";

const shows = async (session, text) => (await pageText(session)).includes(text);

async function waitForText(session, text, timeoutMs = 20000) {
  await waitFor(`"${text}" on screen`, () => shows(session, text), { timeoutMs }).catch(async (error) => {
    throw new Error(`${error.message}; the page shows: ${(await pageText(session)).replace(/\s+/g, " ").slice(0, 800)}`);
  });
}

// Chips are a hidden check box with a visible label: the user clicks the label.
async function clickChip(session, text, within = "body") {
  const clicked = await session.execute(
    `const label = [...document.querySelectorAll(arguments[1] + " label")].find((e) => e.innerText.trim() === arguments[0]);
     if (label) label.click();
     return !!label;`,
    text,
    within,
  );
  if (!clicked) throw new Error(`no chip "${text}"`);
}

const hasButton = (session, text) => session.execute(`return [...document.querySelectorAll("button")].some((b) => b.innerText.trim() === arguments[0]);`, text);

// The main window in front, as a click on it would leave it: the demo's text is pasted there.
async function focusMainWindow() {
  const ids = windowsNamed("Quorel").filter(isViewable);
  assert.ok(ids.length, "the main window");
  await waitFor("the main window to be active", () => {
    if (ids.includes(activeWindow())) return true;
    for (const id of ids) execFileSync("xdotool", ["windowactivate", id], { stdio: "ignore" });
    return false;
  }, { intervalMs: 500 });
}

describe("a new user's first day", { concurrency: false }, () => {
  let fx;

  before(async (t) => {
    if (!requireDesktop(t)) return;
    fx = await startVoiceTyping({ binary: process.env.QUOREL_BINARY, newUser: true, speechText: "Testing my microphone and my first dictation." });
  });

  after(() => fx?.stop());

  it("goes through the onboarding, the voice-typing demo and a first dictation into another application", async (t) => {
    if (!requireDesktop(t)) return;
    const { session, recognition, speech, target } = fx;
    await session.window("settings");

    // Questionnaire.
    await waitForText(session, "Hello! A few questions to get started.");
    assert.equal(await hasButton(session, "Skip"), false);
    await clickChip(session, "Search engine");
    await waitFor("Continue", () => hasButton(session, "Continue"));
    await clickButton(session, "Continue");
    await waitForText(session, "What will you use Quorel for?");
    await clickChip(session, "Voice typing in any app");
    await waitFor("Continue", () => hasButton(session, "Continue"));
    await clickButton(session, "Continue");

    // The microphone: allowed when the page may record, otherwise the user goes on (the program
    // records through the sound server either way).
    await waitForText(session, "Allow Quorel to use your microphone.");
    await waitFor("the permission state", async () => (await shows(session, "Granted")) || (await hasButton(session, "Allow")));
    if (await hasButton(session, "Allow")) await clickButton(session, "Allow");
    const granted = await waitFor("the microphone granted", () => shows(session, "Granted"), { timeoutMs: 5000 }).catch(() => false);
    await clickButton(session, granted ? "Continue" : "Skip");

    // The microphone test: Linux has no screen-capture step; speech lights the level bars.
    await waitForText(session, "Speak to test your microphone");
    assert.equal(await shows(session, "Allow Quorel to capture your screen."), false);
    const litBars = () => session.execute(`return document.querySelectorAll('[aria-label="Input level"] [data-lit="true"]').length;`);
    const playing = play(speech);
    await waitFor("the level bars to light up while speaking", async () => (await litBars()) > 3, { timeoutMs: 15000 });
    await playing;
    await clickButton(session, "Yes");

    // Languages, then the onboarding is done.
    await waitForText(session, "Select the languages you speak");
    await clickButton(session, "Add");
    await waitForText(session, "Select languages");
    await clickChip(session, "English", '[role="dialog"]');
    await waitFor("Continue", () => hasButton(session, "Continue"));
    await clickButton(session, "Continue");
    const stored = async (key) => {
      const { ok: rid } = await session.invoke("plugin:store|load", { path: "u1-settings.json", autoSave: false });
      return (await session.invoke("plugin:store|get", { rid, key })).ok;
    };
    await waitFor("isOnboarding stored false", async () => (await stored("isOnboarding"))?.[0] === false);

    // The home page offers the voice-typing introduction.
    await waitForText(session, "Type anywhere with your voice");
    await clickButton(session, "Start");

    // X11 lets Quorel insert text at once.
    await waitForText(session, "Allow Quorel to insert spoken words.");
    await waitForText(session, "Granted");
    await clickButton(session, "Continue");

    // The shortcut test: the keycaps light up while the shortcut is held.
    await waitForText(session, "Does the button turn green while pressing it?");
    await focusMainWindow();
    const held = () => session.execute(`return document.querySelectorAll('[data-testid="keycap"][data-held="true"]').length > 0;`);
    await waitFor("the keycaps to show the held shortcut", async () => {
      pressShortcut();
      const lit = await waitFor("held", held, { timeoutMs: 1000 }).catch(() => false);
      releaseShortcut();
      return lit;
    });
    await waitFor("the keycaps to go back", async () => !(await held()));
    await clickButton(session, "Yes");

    // The live demo: a real dictation on each tab.
    await waitForText(session, "Press the keyboard shortcut to use it live.");
    for (const [tab, spoken, next] of [
      ["slack", "It works really well.", "Next"],
      ["email", "Let us meet on Friday at four.", "Next"],
      ["notes", "Bread, potato chips and ice cream.", "Start Voice Typing"],
    ]) {
      await session.window("settings");
      await focusMainWindow();
      recognition.setScript({ text: spoken, msPerToken: 150 });
      const sessionsBefore = recognition.sessions.length;
      const overlay = await watchOverlay(session);
      await dictate({ overlay, speech, recognition, sessionsBefore });
      await session.window("settings");
      await waitFor(`the ${tab} tab completed`, () => session.execute(`return !!document.querySelector('[data-testid="done-${tab}"]');`), { timeoutMs: 20000 }).catch(async (error) => {
        const value = await session.execute(`const f = document.activeElement; return f ? f.value ?? f.tagName : null;`);
        throw new Error(`${error.message}; focused field holds ${JSON.stringify(value)}`);
      });
      const text = await session.execute(`const f = document.querySelector('input[aria-label="Reply"], textarea[aria-label="Message"], textarea[aria-label="Note"]'); return f ? f.value : null;`);
      assert.match(text, new RegExp(spoken.split(" ")[0]));
      await waitFor(next, () => hasButton(session, next));
      await clickButton(session, next);
    }
    await waitFor("voiceTypingOnboarded stored", async () => (await stored("voiceTypingOnboarded"))?.[0] === true);
    await waitForText(session, "Start voice typing in any app by holding");

    // And now for real, in another application.
    const spoken = "My first real dictation.";
    await target.clear();
    await target.present();
    await waitFor("the text target to be the active window", () => windowsNamed(target.title).includes(activeWindow()));
    recognition.setScript({ text: spoken, msPerToken: 150 });
    const sessionsBefore = recognition.sessions.length;
    const overlay = await watchOverlay(session);
    await dictate({ overlay, speech, recognition, sessionsBefore });
    await waitFor("the dictation in the other application", () => target.field === `[plain] ${spoken} `, { timeoutMs: 20000 }).catch((error) => {
      throw new Error(`${error.message}; field ${JSON.stringify(target.field)}`);
    });
  });
});
