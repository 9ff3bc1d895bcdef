// Kept transcriptions and projects in the real program against the back-end stand-in: a
// signed-in user opens a shared project and a transcription in it, renames and tags it, has a
// summary stream into its tab, moves it into another project, finds it there by search, has a
// delete refused (the local recording stays) and then accepted (the recording goes only after
// the back end agreed).
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { privateHome, requireDesktop } from "./lib/env.mjs";
import { clearStoredSession, installRecordingBrowser, pageText, startBackendOnBuildPorts, startSignedIn } from "./lib/session.mjs";
import { click, mainWindowTakingKeys, pathname, pointerClick, rowIds, typeInto, typeKeys } from "./lib/ui.mjs";
import { waitFor } from "./lib/wait.mjs";
import { wavHeader } from "./lib/wav.mjs";

const APP_ID = "com.quorel.quoreldesktop";

/** A short silent 16 kHz mono WAV file, as the program records them. */
function silentWav(samples = 1600) {
  return Buffer.concat([wavHeader(samples * 2), Buffer.alloc(samples * 2)]);
}

const NAME_FIELD = 'input[placeholder="Enter project name"]';
const DESCRIPTION_FIELD = 'textarea[placeholder="Enter project description (optional)"]';
const fieldValue = (session, selector) => session.execute(`return document.querySelector(arguments[0]).value;`, selector);

describe("projects and kept transcriptions", { concurrency: false }, () => {
  let backend;
  let home;
  let session;
  let recording;
  const binary = process.env.QUOREL_BINARY;

  before(async (t) => {
    if (!requireDesktop(t)) return;
    backend = await startBackendOnBuildPorts({ quiet: true });
    const record = backend.data.transcriptions[0];
    record.project_id = "p-research";
    backend.data.projects.push({ ...structuredClone(backend.data.projects.find((p) => p.id === "p-research")), id: "p-archive", name: "Archive", display_icon: "archive", display_color: "#15AABF" });
    // Slow enough to watch the summary grow.
    backend.config.analysisChunkDelayMs = 120;
    home = privateHome();
    const openedUrls = installRecordingBrowser(home);
    const data = join(home.env.XDG_DATA_HOME, APP_ID);
    mkdirSync(join(data, "recordings"), { recursive: true });
    recording = join(data, "recordings", `${record.id}.wav`);
    writeFileSync(recording, silentWav());
    writeFileSync(join(data, "u1-settings.json"), JSON.stringify({ isOnboarding: false, isVoiceTypingOnboarding: false, voiceTypingOnboarded: true, isTalveraOnboarding: false, isTranslatorOnboarding: false }));
    session = await startSignedIn({ binary, home, openedUrls });
  });

  after(async () => {
    if (session) await clearStoredSession(session).catch(() => {});
    await session?.close();
    await backend?.close();
    home?.remove();
  });

  it("opens a project's transcription, renames and tags it, and streams a summary into its tab", async (t) => {
    if (!requireDesktop(t)) return;
    await click(session, "button", "Projects");
    await waitFor("the project card", async () => (await pageText(session)).includes("Research"));
    await click(session, '[data-testid="project-card"]', "Research");
    await waitFor("the project's transcription", async () => (await rowIds(session)).includes("tr1"));
    assert.match(await pageText(session), /1 Transcription\b/);
    await click(session, "button", "Open Weekly sync");
    // The project's row shows the same words: wait for the record's own page, or "Rename" below
    // could still reach the project's name.
    await waitFor("the transcript", async () => (await pathname(session)) === "/transcription/tr1" && (await pageText(session)).includes("Hello team."));

    // The page may still re-render its header while the record settles, taking the open field
    // or the element away: start again then, as a user would click again.
    const fieldShown = () => session.execute(`return !!document.querySelector('input[aria-label="New name"]');`);
    // Typed and stored: a name typed into a field the page replaced meanwhile never arrives, and
    // the user renames again.
    const stored = () => backend.data.transcriptions[0].name === "Weekly sync, March";
    await waitFor(
      "the rename typed and stored",
      async () => {
        try {
          if (!(await fieldShown())) await click(session, 'button[aria-label="Rename"]');
          if (!(await waitFor("the name field", fieldShown, { timeoutMs: 3000 }).catch(() => false))) return false;
          await typeInto(session, 'input[aria-label="New name"]', "Weekly sync, March", { enter: true });
        } catch (error) {
          if (/stale element/.test(String(error))) return false;
          throw error;
        }
        return waitFor("the new name stored", stored, { timeoutMs: 5000 }).catch(() => false);
      },
      { timeoutMs: 90_000 },
    );

    await waitFor("the record's menu", async () => {
      await click(session, 'button[aria-label="Actions"]');
      return session.execute(`return [...document.querySelectorAll('[role="menuitem"]')].some((e) => e.innerText.trim() === "Edit tags");`);
    });
    await click(session, '[role="menuitem"]', "Edit tags");
    await typeInto(session, ".mantine-Modal-content input", "planning", { enter: true });
    await click(session, "button", "Save Changes");
    await waitFor("the tag stored", () => backend.data.transcriptions[0].tag_ids.length === 2);

    await click(session, '[role="tab"]', "Summary");
    await click(session, "button", "Generate");
    const partial = await waitFor("the summary growing", () =>
      session.execute(`const box = document.querySelector('[data-testid="analysis-generating"]'); return box && box.innerText.includes("Summary of") ? box.innerText : null;`),
    );
    assert.match(partial, /Generating summary/);
    await waitFor("the stored summary", () => session.execute(`const r = document.querySelector('[data-testid="analysis-result"]'); return r && r.innerText.includes("Hello team.");`));
    assert.equal(backend.data.transcriptions[0].analysis_results[0].action_type, "summarize");
    const analysis = backend.requests.find((r) => r.path.endsWith("/chat/completions"));
    assert.match(analysis.headers.authorization, /^Bearer \S+$/);
  });

  it("moves it into another project and finds it there by its words", async (t) => {
    if (!requireDesktop(t)) return;
    await click(session, 'button[aria-label="Actions"]');
    await click(session, '[role="menuitem"]', "Move to project");
    await click(session, 'input[placeholder="Select project"]');
    await click(session, '[role="option"]', "Archive");
    await click(session, "button", "Move");
    await waitFor("the move", () => backend.data.transcriptions[0].project_id === "p-archive");

    await click(session, "button", "Projects");
    await click(session, '[data-testid="project-card"]', "Archive");
    await waitFor("the moved transcription", async () => (await rowIds(session)).includes("tr1"));
    await typeInto(session, 'input[placeholder="Search transcriptions..."]', "nothing like this");
    await waitFor("the empty search", async () => (await pageText(session)).includes("No transcriptions yet"));
    await typeInto(session, 'input[placeholder="Search transcriptions..."]', "hello team");
    await waitFor("the transcription found by its words", async () => (await rowIds(session)).includes("tr1"));
  });

  it("deletes it only once the back end agrees, and only then the local recording", async (t) => {
    if (!requireDesktop(t)) return;
    const deleteRow = async () => {
      await click(session, '[data-testid="transcription-row"] button[aria-label="Actions"]');
      await click(session, '[role="menuitem"]', "Delete recording");
      await click(session, "button", "Confirm");
    };
    backend.addKnob({ match: { method: "DELETE", path: "/api/v1/transcriptions/:id" }, answer: { status: 403, json: { detail: "Not allowed." } }, times: 1 });
    await deleteRow();
    await waitFor("the refusal", async () => (await pageText(session)).includes("Couldn't delete recording. Please try again later."));
    assert.ok(existsSync(recording), "a refused delete keeps the local recording");
    assert.deepEqual(await rowIds(session), ["tr1"]);

    await deleteRow();
    await waitFor("the success", async () => (await pageText(session)).includes("Successfully deleted the recording."));
    await waitFor("the local recording to go", () => !existsSync(recording));
    await waitFor("the empty project", async () => (await pageText(session)).includes("No transcriptions yet"));
    assert.equal(backend.data.transcriptions.length, 0);
  });

  // A person clicks "New project" and types the name at once, without waiting for the dialog to
  // draw: every key lands in the name field. Once the name shows, a click on the description
  // takes the next keys there.
  it("creates a project typed at a person's pace, the name and the description each in its own field", async (t) => {
    if (!requireDesktop(t)) return;
    const window = await mainWindowTakingKeys(session);
    await click(session, "button", "Projects");
    // The keys follow the click through the X server as closely as a hand can.
    await pointerClick(session, window, "main button", "New project");
    typeKeys("Finance 2027");
    await waitFor("the name typed", async () => (await fieldValue(session, NAME_FIELD)) === "Finance 2027");
    await pointerClick(session, window, DESCRIPTION_FIELD);
    typeKeys("Budget");
    await waitFor("the description typed", async () => (await fieldValue(session, DESCRIPTION_FIELD)) === "Budget");
    assert.equal(await fieldValue(session, NAME_FIELD), "Finance 2027");

    await click(session, 'button[type="submit"]', "Create");
    const created = await waitFor("the project at the back end", () => backend.data.projects.find((p) => p.name === "Finance 2027"));
    assert.equal(created.description, "Budget");
  });

  // WebKit hands the page a click as soon as it comes but keys one at a time, each once the page
  // took the one before: while the page is busy, keys typed just before a click would reach it
  // after the click, in the clicked field. Typed faster than the page takes them here (the dialog
  // still drawing), with the click right after the last key.
  it("keeps the keys typed right before a click in the field they were typed in", async (t) => {
    if (!requireDesktop(t)) return;
    const window = await mainWindowTakingKeys(session);
    await click(session, "button", "Projects");
    await pointerClick(session, window, "main button", "New project");
    typeKeys("Marketing 2028");
    await pointerClick(session, window, DESCRIPTION_FIELD);
    typeKeys("Plans");
    await waitFor("the description typed", async () => (await fieldValue(session, DESCRIPTION_FIELD)).endsWith("Plans"));
    assert.equal(await fieldValue(session, NAME_FIELD), "Marketing 2028");
    assert.equal(await fieldValue(session, DESCRIPTION_FIELD), "Plans");
    await click(session, "button", "Cancel");
  });
});
