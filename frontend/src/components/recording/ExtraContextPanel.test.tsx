import { fireEvent, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../platform/fakeBridge";
import { RecordingContext, type RecordingValue } from "../../services/recording/RecordingContext";
import type { SttContext } from "../../services/settings/context";
import { fakeNativeState } from "../../test/fakeNativeState";
import { renderWithApp } from "../../test/renderWithApp";
import { ExtraContextPanel } from "./ExtraContextPanel";

afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

// The recording provider's value as far as the panel and the dialog use it.
function Session({ initial, recording }: { initial: SttContext | null; recording: { isRecording: boolean; isPaused: boolean } }) {
  const [sessionContext, setSessionContext] = useState(initial);
  const value = { ...recording, sessionContext, setSessionContext } as unknown as RecordingValue;
  return (
    <RecordingContext.Provider value={value}>
      <ExtraContextPanel />
    </RecordingContext.Provider>
  );
}

function setup(initial: SttContext | null, recording = { isRecording: false, isPaused: false }) {
  for (const level of ["debug", "info", "warn", "log", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  fakeNativeState(installFakeBridge(), { organizationId: "o1" });
  renderWithApp(<Session initial={initial} recording={recording} />);
}

it("adds extra context by hand through the session-mode dialog", async () => {
  setup(null);
  expect(screen.getByText("None added for this recording")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Add extra context" }));
  expect(await screen.findByText("Add notes to improve transcription")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Add manually" }));
  expect(await screen.findByText("Edit context")).toBeTruthy();
  fireEvent.change(screen.getByLabelText("Add a term"), { target: { value: "Helsinki" } });
  fireEvent.keyDown(screen.getByLabelText("Add a term"), { key: "Enter" });
  fireEvent.click(await screen.findByRole("button", { name: "Apply extra context" }));
  await waitFor(() => expect(screen.getByRole("button", { name: "Edit extra context" })).toBeTruthy());
  expect(screen.getByText("Helsinki")).toBeTruthy();
});

it.each<[string, { isRecording: boolean; isPaused: boolean }, boolean]>([
  ["before a recording", { isRecording: false, isPaused: false }, true],
  ["while paused", { isRecording: true, isPaused: true }, true],
  ["while recording", { isRecording: true, isPaused: false }, false],
])("shows the context, changeable only when no audio is being taken: %s", (_, recording, editable) => {
  setup({ terms: ["a", "b", "c", "d", "e"], general: [{ key: "topic", value: "x" }], text: "" }, recording);
  expect(screen.getByText("+2 more")).toBeTruthy();
  expect(screen.getByText("1 general entry")).toBeTruthy();
  expect((screen.getByRole("button", { name: "Edit extra context" }) as HTMLButtonElement).disabled).toBe(!editable);
  expect(screen.queryByRole("button", { name: "Clear extra context" }) !== null).toBe(editable);
  if (editable) {
    fireEvent.click(screen.getByRole("button", { name: "Clear extra context" }));
    expect(screen.getByText("None added for this recording")).toBeTruthy();
  }
});
