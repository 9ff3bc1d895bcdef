// A recording's whole road through the real program, against both stand-ins: recorded with speech
// on the Transcribe page, found in its list, opened and played, renamed, tagged, summarised (the
// summary streaming into its tab), moved into a project, found on the project page and deleted
// there (the local recording going only once the back end agreed). Then a translation started
// from a project's "Start recording" menu is saved into that project.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { requireDesktop } from "./lib/env.mjs";
import { startSignedInProgram } from "./lib/program.mjs";
import { playerState, shownSeconds } from "./lib/player.mjs";
import { pageText } from "./lib/session.mjs";
import { buttonState, click, clickLabel, clickLink, liveText, pathname, rowIds, saveAndWaitForRecord, typeInto } from "./lib/ui.mjs";
import { play } from "./lib/voice.mjs";
import { waitFor } from "./lib/wait.mjs";

const SENTENCE = "we are testing the recording today";
const TRANSCRIPT = "We are testing the recording today.";

describe("a recorded transcription from the Transcribe page to its deletion", { concurrency: false }, () => {
  let fx;
  const binary = process.env.QUOREL_BINARY;
  const record = (id) => fx.backend.data.transcriptions.find((t) => t.id === id);
  const recordingFile = (id) => join(fx.data, "recordings", `${id}.wav`);
  const player = () => playerState(fx.session);

  async function openPage(link, path) {
    await waitFor(`the ${link} link`, () => clickLink(fx.session, link));
    await waitFor(`the page ${path}`, async () => (await pathname(fx.session)) === path && (await buttonState(fx.session)) !== null);
  }

  async function recordSpeech() {
    await clickLabel(fx.session, "Start recording");
    await waitFor("the recording state", async () => (await buttonState(fx.session)) === "recording");
    await play(fx.speech);
    await waitFor("live text on the page", async () => /Hello/.test(await liveText(fx.session)), { timeoutMs: 30_000 });
  }

  async function rowMenu(id, item) {
    await click(fx.session, `[data-testid="transcription-row"][data-id="${id}"] button[aria-label="Actions"]`);
    await click(fx.session, '[role="menuitem"]', item);
  }

  before(async (t) => {
    if (!requireDesktop(t)) return;
    fx = await startSignedInProgram({
      binary,
      recognition: { mode: "scripted", script: { text: "Hello from the live view.", msPerToken: 300 } },
      // The final transcript the back end makes of the uploaded recording; slow enough chunks to
      // watch the summary grow.
      backendConfig: { transcriptionMode: "scripted", scriptedTranscript: TRANSCRIPT, analysisChunkDelayMs: 120, waitTimeoutMs: 5000 },
    });
    fx.speech = join(fx.home.root, "speech.wav");
    execFileSync("espeak-ng", ["-s", "130", "-w", fx.speech, SENTENCE]);
  });

  after(async () => {
    await fx?.stop();
  });

  let id;

  it("records with speech, finds the recording in the list, opens and plays it", { timeout: 240_000 }, async (t) => {
    if (!requireDesktop(t)) return;
    await openPage("Talvera", "/transcribe");
    await recordSpeech();
    id = await saveAndWaitForRecord(fx.session, fx.backend.data.transcriptions.map((r) => r.id));
    assert.ok(existsSync(recordingFile(id)), "the recording is kept on this computer");
    await waitFor("the final transcript", () => record(id)?.async_transcription_status === "completed", { timeoutMs: 90_000 });

    await openPage("Talvera", "/transcribe");
    await waitFor("the recording in the list", async () => (await rowIds(fx.session)).includes(id));
    await click(fx.session, `[data-testid="transcription-row"][data-id="${id}"] button[aria-label^="Open "]`);
    await waitFor("the record's page", async () => (await pathname(fx.session)) === `/transcription/${id}`);
    await waitFor("the transcript", async () => (await pageText(fx.session)).includes("testing the recording"), { timeoutMs: 30_000 });

    await waitFor("the recording to load", async () => shownSeconds((await player())?.duration) >= 1);
    await click(fx.session, '[data-testid="audio-player"] button[aria-label="Play"]');
    await waitFor("the position shown to move", async () => shownSeconds((await player()).position) >= 1);
    // A few seconds of speech may have played to the end meanwhile; otherwise pause it.
    await fx.session.execute(`document.querySelector('[data-testid="audio-player"] button[aria-label="Pause"]')?.click(); return true;`);
    await waitFor("the player to stop", async () => (await player()).button === "Play");
  });

  it("renames and tags it, and streams a summary into its tab", { timeout: 120_000 }, async (t) => {
    if (!requireDesktop(t)) return;
    // The header may still re-render while the record settles: start again then.
    await waitFor("the rename typed", async () => {
      try {
        await click(fx.session, 'button[aria-label="Rename"]');
        await typeInto(fx.session, 'input[aria-label="New name"]', "Road test recording", { enter: true });
        return true;
      } catch (error) {
        if (/stale element/.test(String(error))) return false;
        throw error;
      }
    });
    await waitFor("the new name stored", () => record(id).name === "Road test recording");

    await waitFor("the record's menu", async () => {
      await click(fx.session, 'button[aria-label="Actions"]');
      return fx.session.execute(`return [...document.querySelectorAll('[role="menuitem"]')].some((e) => e.innerText.trim() === "Edit tags");`);
    });
    await click(fx.session, '[role="menuitem"]', "Edit tags");
    await typeInto(fx.session, ".mantine-Modal-content input", "planning", { enter: true });
    await click(fx.session, "button", "Save Changes");
    const planning = await waitFor("the tag stored", () => fx.backend.data.tags.find((tag) => tag.tag === "planning" && record(id).tag_ids.includes(tag.id)));
    assert.deepEqual(record(id).tag_ids, [planning.id]);

    await click(fx.session, '[role="tab"]', "Summary");
    await click(fx.session, "button", "Generate");
    const partial = await waitFor("the summary growing", () =>
      fx.session.execute(`const box = document.querySelector('[data-testid="analysis-generating"]'); return box && box.innerText.includes("Summary of") ? box.innerText : null;`),
    );
    assert.match(partial, /Generating summary/);
    await waitFor("the stored summary", () => fx.session.execute(`const r = document.querySelector('[data-testid="analysis-result"]'); return r && r.innerText.includes("testing the recording");`));
    assert.equal(record(id).analysis_results[0].action_type, "summarize");
  });

  it("moves it into a project, finds it there, and deletes it only once the back end agrees", { timeout: 120_000 }, async (t) => {
    if (!requireDesktop(t)) return;
    await click(fx.session, 'button[aria-label="Actions"]');
    await click(fx.session, '[role="menuitem"]', "Move to project");
    await click(fx.session, 'input[placeholder="Select project"]');
    await click(fx.session, '[role="option"]', "Research");
    await click(fx.session, "button", "Move");
    await waitFor("the move", () => record(id).project_id === "p-research");

    await click(fx.session, "button", "Projects");
    await click(fx.session, '[data-testid="project-card"]', "Research");
    await waitFor("the recording on the project page", async () => (await rowIds(fx.session)).includes(id));
    assert.match(await pageText(fx.session), /Road test recording/);

    // The back end holds its answer a while: the recording must stay until it has agreed.
    fx.backend.addKnob({ match: { method: "DELETE", path: "/api/v1/transcriptions/:id" }, answer: { delayMs: 1500 }, times: 1 });
    await rowMenu(id, "Delete recording");
    await click(fx.session, "button", "Confirm");
    await waitFor("the delete to reach the back end", () => fx.backend.requests.some((r) => r.method === "DELETE" && r.path === `/api/v1/transcriptions/${id}`));
    assert.ok(existsSync(recordingFile(id)), "the recording stays while the back end has not answered");
    await waitFor("the success", async () => (await pageText(fx.session)).includes("Successfully deleted the recording."));
    await waitFor("the local recording to go", () => !existsSync(recordingFile(id)));
    await waitFor("the row to go", async () => !(await rowIds(fx.session)).includes(id));
    assert.equal(record(id), undefined);
  });

  it("starts a translation from a project's recording menu and saves it into that project", { timeout: 240_000 }, async (t) => {
    if (!requireDesktop(t)) return;
    await click(fx.session, "button", "Projects");
    await click(fx.session, '[data-testid="project-card"]', "Research");
    await click(fx.session, "button", "Start recording");
    await click(fx.session, '[role="menuitem"]', "Start translation");
    await waitFor("the Translate page", async () => (await pathname(fx.session)) === "/translate" && (await buttonState(fx.session)) === "stopped");
    await recordSpeech();
    const translation = await saveAndWaitForRecord(fx.session, fx.backend.data.transcriptions.map((r) => r.id), { type: "translation" });
    assert.equal(record(translation).transcription_type, "translation");
    assert.equal(record(translation).project_id, "p-research");

    await click(fx.session, "button", "Projects");
    await click(fx.session, '[data-testid="project-card"]', "Research");
    await waitFor("the translation on the project page", async () => (await rowIds(fx.session)).includes(translation));
  });
});
