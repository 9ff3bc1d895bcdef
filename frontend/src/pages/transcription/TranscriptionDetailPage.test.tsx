import { fireEvent, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { removeFakeBridge } from "../../platform/fakeBridge";
import type { Tag, TranscriptionRecord } from "../../services/api/types";
import { json, FakeShell, type HttpRequest } from "../../test/fakeShell";
import { membership, renderWithApp, userInfo } from "../../test/renderWithApp";
import { planTags, retryParameters, sortedSpeakerKeys } from "./detailEdits";
import TranscriptionDetailPage from "./TranscriptionDetailPage";

const BASE = "https://eu.example";
const tag = (id: string, name: string): Tag => ({ id, tag: name, organization_id: "org", created_at: "2026-01-01T00:00:00Z", default: false });

function recordOf(extra: Partial<TranscriptionRecord> = {}): TranscriptionRecord {
  return {
    id: "r1",
    name: "Weekly: sync?",
    organization_id: "org",
    project_id: "p",
    created_at: "2026-03-05T14:07:00Z",
    transcription_type: "transcription",
    async_transcription_status: "completed",
    recording_duration_ms: 60000,
    transcription_string_start: "",
    tokens: [{ text: "Hello", speaker: "1" }],
    speaker_names: { "1": null },
    parameters: {},
    tags: [tag("t1", "meeting")],
    analysis_results: [],
    author: { email: "ana@example.com" },
    ...extra,
  };
}

let shell: FakeShell;
let record: TranscriptionRecord;
let orgTags: Tag[][];
let handle: (r: HttpRequest) => ReturnType<typeof json> | Promise<ReturnType<typeof json>> | undefined;

beforeEach(() => {
  shell = new FakeShell();
  shell.signIn({ organizationId: "org" });
  record = recordOf();
  // Each read of the organization's tags answers the next list (the last one stays).
  orgTags = [[tag("t1", "meeting"), tag("t2", "Idea")]];
  handle = () => undefined;
  shell.http = async (request) => {
    const path = new URL(request.url).pathname;
    const own = await handle(request);
    if (own) return own;
    if (path === "/api/v1/transcriptions/r1" && request.method === "GET") return json(200, { transcription: record });
    if (path === "/api/v1/tags/" && request.method === "GET") return json(200, { tags: orgTags.length > 1 ? orgTags.shift() : orgTags[0] });
    if (path === "/api/v1/projects/") return json(200, { projects: [] });
    return json(200, {});
  };
  shell.bridge.answer("get_recording", "/data/recordings/r1.wav");
  shell.bridge.answer("plugin:clipboard-manager|write_text", null);
  vi.spyOn(globalThis, "fetch").mockImplementation(() => new Promise(() => {}));
});
afterEach(() => {
  vi.restoreAllMocks();
  removeFakeBridge();
});

function showPage(options: { viewer?: boolean } = {}) {
  const member = membership("org", { is_personal: false, is_creator: !options.viewer });
  return renderWithApp(
    <MemoryRouter initialEntries={["/transcription/r1"]}>
      <Routes>
        <Route path="/transcription/:id" element={<TranscriptionDetailPage mode="transcription" />} />
      </Routes>
    </MemoryRouter>,
    { state: { region: { regionName: "eu", regionBaseUrl: BASE }, user: { info: userInfo([member]), selectedOrganizationId: "org" } as never } },
  );
}

const requestsTo = (path: string, method = "POST") => shell.requestsTo(path).filter((r) => r.method === method);

describe("transcription detail page", () => {
  it("waits once per record while it is processed, however often the record is read again", async () => {
    record = recordOf({ async_transcription_status: "pending" });
    handle = (r) => (r.url.endsWith("/wait-for-async-transcription") ? new Promise(() => {}) : undefined);
    showPage();
    expect(await screen.findByText("Processing")).toBeTruthy();
    await waitFor(() => expect(requestsTo("/api/v1/transcriptions/r1/wait-for-async-transcription")).toHaveLength(1));
    // A rename reads the record again.
    fireEvent.click(screen.getByLabelText("Rename"));
    fireEvent.change(screen.getByLabelText("New name"), { target: { value: "New" } });
    fireEvent.click(screen.getByLabelText("Confirm"));
    await waitFor(() => expect(requestsTo("/api/v1/transcriptions/r1", "GET").length).toBeGreaterThan(1));
    expect(requestsTo("/api/v1/transcriptions/r1/wait-for-async-transcription")).toHaveLength(1);
  });

  it("waits on a record whose transcription has not started, says it is being transcribed, and shows the transcript when done", async () => {
    record = recordOf({ async_transcription_status: "not_started", tokens: [] });
    let finish: () => void = () => {};
    const finished = new Promise<void>((resolve) => (finish = resolve));
    handle = (r) =>
      r.url.endsWith("/wait-for-async-transcription")
        ? finished.then(() => {
            record = recordOf({ async_transcription_status: "completed", tokens: [{ text: "Finally here", speaker: "1" }] });
            return json(200, {});
          })
        : undefined;
    showPage();
    expect(await screen.findByText("This recording is being transcribed. The transcript appears here when it is ready.")).toBeTruthy();
    expect(screen.queryByText("This transcription is empty")).toBeNull();
    expect(screen.queryByText("The final transcription has not started")).toBeNull();
    expect(screen.getByText("Processing")).toBeTruthy();
    await waitFor(() => expect(requestsTo("/api/v1/transcriptions/r1/wait-for-async-transcription")).toHaveLength(1));
    finish();
    // Read again through the record's cache tag, and shown as it now is.
    await waitFor(() => expect(screen.queryByText("Processing")).toBeNull());
    expect(requestsTo("/api/v1/transcriptions/r1", "GET")).toHaveLength(2);
    expect(screen.queryByText(/being transcribed/)).toBeNull();
  });

  it("shows a viewer neither Share, Download, the actions nor the rename field", async () => {
    showPage({ viewer: true });
    expect(await screen.findByText("Weekly: sync?")).toBeTruthy();
    expect(screen.queryByLabelText("Rename")).toBeNull();
    expect(screen.queryByRole("button", { name: "Share" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Download" })).toBeNull();
    expect(screen.queryByLabelText("Actions")).toBeNull();
  });

  it("starts a rename with the current name, selected", async () => {
    showPage();
    fireEvent.click(await screen.findByLabelText("Rename"));
    const field = screen.getByLabelText("New name") as HTMLInputElement;
    await waitFor(() => expect(document.activeElement).toBe(field));
    expect(field.value).toBe("Weekly: sync?");
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, "Weekly: sync?".length]);
  });

  it("keeps a custom instruction across tab switches", async () => {
    showPage();
    const user = userEvent.setup();
    await user.click(await screen.findByRole("tab", { name: /Custom/ }));
    await user.type(screen.getByPlaceholderText("Enter your custom analysis instruction..."), "List the decisions");
    await user.click(screen.getByRole("tab", { name: /Full/ }));
    await user.click(screen.getByRole("tab", { name: /Custom/ }));
    expect(screen.getByPlaceholderText("Enter your custom analysis instruction...")).toHaveProperty("value", "List the decisions");
  });

  it("shows nothing, never its prompt, when Copy fails", async () => {
    shell.bridge.reject("plugin:clipboard-manager|write_text", "clipboard unavailable");
    showPage();
    await screen.findByText("Weekly: sync?");
    fireEvent.click(screen.getByRole("button", { name: "Copy" }));
    await waitFor(() => expect(shell.bridge.callsOf("plugin:clipboard-manager|write_text")).toHaveLength(1));
    await waitFor(() => expect(screen.queryByText("Processing...")).toBeNull());
    expect(screen.queryByText("Click to confirm")).toBeNull();
    expect(screen.queryByText("Copied")).toBeNull();
  });

  it("Edit Tags: the list closes after a pick, and Tab picks the typed tag keeping the focus for more typing", async () => {
    showPage();
    await screen.findByText("Weekly: sync?");
    fireEvent.click(screen.getByLabelText("Actions"));
    fireEvent.click(await screen.findByText("Edit tags"));
    const input = await screen.findByRole("combobox", { name: "Tags" });
    await waitFor(() => expect(input).toHaveProperty("disabled", false));
    const user = userEvent.setup();
    await user.type(input, "Ide");
    await waitFor(() => expect(input.getAttribute("aria-expanded")).toBe("true"));
    await user.keyboard("{ArrowDown}{Enter}");
    await waitFor(() => expect(input.getAttribute("aria-expanded")).toBe("false"));
    await user.type(input, "idea");
    await user.tab();
    expect(document.activeElement).toBe(input);
    await user.type(input, "Later");
    expect(input).toHaveProperty("value", "Later");
    await user.tab();
    await user.click(screen.getByRole("button", { name: "Save Changes" }));
    await waitFor(() => expect(requestsTo("/api/v1/tags/")).toHaveLength(1));
    expect(JSON.parse(requestsTo("/api/v1/tags/")[0].body ?? "").tags.at(-1)).toEqual({ id: null, tag: "Later" });
  });

  it("sends tags against the organization's tags as they are when saving", async () => {
    showPage();
    await screen.findByText("Weekly: sync?");
    fireEvent.click(screen.getByLabelText("Actions"));
    fireEvent.click(await screen.findByText("Edit tags"));
    await waitFor(() => expect(screen.getByRole("combobox", { name: "Tags" })).toHaveProperty("disabled", false));
    // Meanwhile another window added "urgent" to the organization.
    orgTags = [[tag("t1", "meeting"), tag("t2", "Idea"), tag("t3", "urgent")]];
    handle = (r) => (new URL(r.url).pathname === "/api/v1/tags/" && r.method === "POST" ? json(200, { tags: [...orgTags[0], tag("t4", "Fresh")] }) : undefined);
    const input = screen.getByRole("combobox", { name: "Tags" });
    const user = userEvent.setup();
    await user.type(input, "idea{Enter}");
    await user.type(input, "Fresh");
    await user.tab();
    fireEvent.click(screen.getByRole("button", { name: "Save Changes" }));
    await waitFor(() => expect(requestsTo("/api/v1/transcriptions/r1/tags")).toHaveLength(1));
    expect(JSON.parse(requestsTo("/api/v1/tags/")[0].body ?? "")).toEqual({
      organization_id: "org",
      tags: [
        { id: "t1", tag: "meeting" },
        { id: "t2", tag: "Idea" },
        { id: "t3", tag: "urgent" },
        { id: null, tag: "Fresh" },
      ],
    });
    expect(JSON.parse(requestsTo("/api/v1/transcriptions/r1/tags")[0].body ?? "")).toEqual({ tag_ids: ["t1", "t2", "t4"] });
  });

  it("saves the audio under a clean name and says so when the copy fails", async () => {
    shell.bridge.answer("plugin:dialog|save", "/home/ana/out.wav");
    shell.bridge.reject("copy_recording", "Failed to copy recording from a to b: No space left on device");
    showPage();
    await screen.findByText("Weekly: sync?");
    fireEvent.click(screen.getByLabelText("Actions"));
    fireEvent.click(await screen.findByText("Download audio"));
    expect(await screen.findByText("Couldn't save the audio file.")).toBeTruthy();
    expect(shell.bridge.callsOf("plugin:dialog|save")).toEqual([{ title: null, defaultPath: "Weekly- sync-.wav", filters: [{ name: "Audio", extensions: ["wav"] }] }]);

    // Once the copy works, the notice names the file saved.
    shell.bridge.answer("copy_recording", null);
    fireEvent.click(screen.getByLabelText("Actions"));
    fireEvent.click(await screen.findByText("Download audio"));
    expect(await screen.findByText('Audio file saved as "out.wav".')).toBeTruthy();
  });
});

describe("detail edits", () => {
  it("treats names differing in letter case as one tag", () => {
    const plan = planTags(["MEETING", "new ", "New", ""], [tag("t1", "meeting")]);
    expect(plan.known.map((t) => t.id)).toEqual(["t1"]);
    expect(plan.created).toEqual(["new"]);
  });

  it("lists speaker keys by number", () => {
    expect(sortedSpeakerKeys({ "2": null, "10": null, "1": null, x: null })).toEqual(["x", "1", "2", "10"]);
  });

  it("keeps the record's translation pair and speaker separation in a retry", () => {
    const translation = { type: "two_way", language_a: "en", language_b: "es" };
    expect(retryParameters({ parameters: { translation, enable_speaker_diarization: true, language_hints: ["de"] } }, ["en"], { text: "t", terms: ["a"] })).toEqual({
      language_hints: ["en"],
      language_hints_strict: true,
      context: { text: "t", terms: ["a"] },
      enable_language_identification: true,
      translation,
      enable_speaker_diarization: true,
    });
    expect(retryParameters({ parameters: {} }, [], { text: "", terms: [] })).not.toHaveProperty("translation");
  });
});
