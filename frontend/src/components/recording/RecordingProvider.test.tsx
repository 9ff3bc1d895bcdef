// The provider with its buttons and dialogs as a user meets them, over a fake engine environment.
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { renderHook } from "@testing-library/react";
import { beforeEach, expect, it, vi } from "vitest";
import { load } from "../../platform/store";
import { Messages, type RecordingDeps } from "../../services/recording/LiveSessionController";
import { useRecording } from "../../services/recording/RecordingContext";
import { SESSION_FILE, SessionFile } from "../../services/recording/sessionFile";
import { FakeShell } from "../../test/fakeShell";
import { renderWithApp } from "../../test/renderWithApp";
import { RecordButton } from "./RecordButton";
import { FILE_MISSING_TEXT } from "./PendingUploadDialog";
import { RecordingProvider } from "./RecordingProvider";
import { UploadFileButton } from "./UploadFileButton";

let shell: FakeShell;
const calls: string[] = [];
function deps(): RecordingDeps {
  return {
    invoke: async <T,>(command: string) => {
      // The transcript journal's writes are its own tests' business.
      if (command.endsWith("_live_tokens")) return null as T;
      calls.push(command);
      return (command === "stop_recording" ? "/r/S.wav" : command === "get_recording" ? "/r/T1.wav" : null) as T;
    },
    speech: { init: () => undefined, start: async () => undefined, stop: () => undefined, destroy: () => undefined, sendAudio: () => undefined },
    file: new SessionFile(() => load(SESSION_FILE)),
    loadSettings: async () => null,
    selectedOrganizationId: () => "org-1",
    storedOrganizationId: async () => "org-1",
    userId: async () => "u1",
    navigate: (path) => calls.push(`navigate ${path}`),
    currentPath: () => "/transcribe",
    track: () => undefined,
    reportUserActive: () => undefined,
    saveTranscription: async () => ({ transcription: { id: "T1" } }),
    deleteTranscription: async (id) => calls.push(`delete ${id}`),
    logUsage: async () => undefined,
    findTranscriptions: async () => [],
    uploadToBucket: async ({ onProgress }) => {
      onProgress(1, 2);
      return "k";
    },
    triggerAsyncTranscription: async () => undefined,
    openAudioFile: async () => null,
    notifyError: (message) => calls.push(`notify ${message}`),
    now: () => Date.now(),
    randomId: () => "S",
  };
}

beforeEach(() => {
  calls.length = 0;
  shell = new FakeShell();
  for (const level of ["debug", "info", "log", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

it("useRecording outside the provider says so", () => {
  expect(() => renderHook(() => useRecording())).toThrow("useRecording must be used within a RecordingProvider");
});

it("drives a session with the record button: start, pause, save", async () => {
  renderWithApp(
    <RecordingProvider deps={deps}>
      <RecordButton type="transcription" />
      <UploadFileButton type="transcription" />
    </RecordingProvider>,
  );
  fireEvent.click(await screen.findByRole("button", { name: "Start recording" }));
  fireEvent.click(await screen.findByRole("button", { name: "Pause recording" }));
  await screen.findByRole("button", { name: "Resume recording" });
  expect(screen.getByRole("button", { name: "Upload a file" }).getAttribute("aria-disabled")).toBe("true");
  await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save recording" })));
  await waitFor(() => expect(calls).toContain("navigate /transcription/T1"));
  expect(calls.filter((c) => !c.startsWith("navigate"))).toEqual(["start_recording", "pause_recording", "stop_recording", "get_audio_duration", "get_recording"]);
  await screen.findByRole("button", { name: "Start recording" });
});

it("a native write failure during a recording is told at once and the recording is saved", async () => {
  renderWithApp(
    <RecordingProvider deps={deps}>
      <RecordButton type="transcription" />
    </RecordingProvider>,
  );
  fireEvent.click(await screen.findByRole("button", { name: "Start recording" }));
  await screen.findByRole("button", { name: "Pause recording" });
  await act(async () => shell.bridge.fire("recording_error", { sessionId: "S", message: "No space left on device" }));
  await waitFor(() => expect(calls).toContain("navigate /transcription/T1"));
  expect(calls).toContain(`notify ${Messages.recordingStopped("No space left on device")}`);
  expect(calls.indexOf(`notify ${Messages.recordingStopped("No space left on device")}`)).toBeLessThan(calls.indexOf("stop_recording"));
});

it("offers an interrupted upload at start; discarding asks first, then deletes record and file", async () => {
  shell.file(SESSION_FILE).data.set("uploadState", { transcriptionId: "T9", filePath: "/r/T9.wav", source: "record", transcriptionType: "translation", userId: "u1" });
  renderWithApp(<RecordingProvider deps={deps}>page</RecordingProvider>);
  await screen.findByText("An upload was interrupted. Would you like to resume it?");
  fireEvent.click(screen.getByRole("button", { name: "Discard" }));
  const description = await screen.findByText("This will permanently delete the recording. This cannot be undone.");
  const confirm = within(description.closest(".mantine-Popover-dropdown") as HTMLElement).getByRole("button", { name: "Discard", hidden: true });
  await act(async () => fireEvent.click(confirm));
  await waitFor(() => expect(calls).toEqual(["get_recording", "delete T9", "delete_recording"]));
  expect(shell.file(SESSION_FILE).data.has("uploadState")).toBe(false);
});

it("an interrupted upload whose file is gone says so and offers Discard only", async () => {
  shell.file(SESSION_FILE).data.set("uploadState", { transcriptionId: "T9", filePath: "/r/T9.wav", source: "record", transcriptionType: "translation", userId: "u1" });
  const gone = () => ({ ...deps(), invoke: async <T,>(command: string) => (calls.push(command), null as T) });
  renderWithApp(<RecordingProvider deps={gone}>page</RecordingProvider>);
  await screen.findByText(FILE_MISSING_TEXT);
  expect(screen.queryByRole("button", { name: "Resume upload" })).toBeNull();
  expect(screen.getByRole("button", { name: "Discard" })).toBeTruthy();
});
