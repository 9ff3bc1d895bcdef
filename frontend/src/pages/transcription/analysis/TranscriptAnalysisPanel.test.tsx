import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { removeFakeBridge } from "../../../platform/fakeBridge";
import type { AnalysisResult } from "../../../state/transcriptionAnalysisStore";
import { FakeShell } from "../../../test/fakeShell";
import { REGION } from "../../../test/fakeTranscriptions";
import { membership, renderWithApp, userInfo } from "../../../test/renderWithApp";
import { formatDateTimeLabel } from "../../../utils/formatDateTimeLabel";
import { outputLanguageOptions } from "./analysisTypes";
import { TranscriptAnalysisPanel, type AnalysisDraft } from "./TranscriptAnalysisPanel";

let shell: FakeShell;
beforeEach(() => {
  shell = new FakeShell();
  for (const level of ["debug", "info", "warn", "log"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

const sse = (...parts: string[]) => ({
  status: 200,
  headers: { "content-type": "text/event-stream" },
  body: parts.map((p) => `data: ${JSON.stringify({ choices: [{ delta: { content: p }, finish_reason: null }] })}\n\n`).join("") + `data: ${JSON.stringify({ choices: [{ delta: {}, finish_reason: "stop" }] })}\n\ndata: [DONE]\n\n`,
});
const stored = (id: string, result: string): AnalysisResult => ({ id, transcription_version_id: "v1", action_type: "summarize", result, created_at: "2026-03-05T10:00:00Z" });
const analysisRequests = () => shell.requests.filter((r) => r.url.endsWith("/api/v1/llm/analyze-transcription/chat/completions"));

function renderPanel(props: { analysis?: AnalysisResult | null; viewer?: boolean; onAnalysisComplete?: () => Promise<unknown> }) {
  const onAnalysisComplete = props.onAnalysisComplete ?? vi.fn(async () => {});
  const signal = new AbortController().signal;
  let setAnalysis: (analysis: AnalysisResult | null) => void = () => {};
  // The page hands the stored analysis down; the harness plays the page's refetches.
  function Harness() {
    const [analysis, set] = useState(props.analysis);
    const [draft, setDraft] = useState<AnalysisDraft>();
    setAnalysis = set;
    return <TranscriptAnalysisPanel draft={draft} onDraftChange={setDraft} analysis={analysis} actionType="summarize" transcriptionId="tr1" onAnalysisComplete={onAnalysisComplete} abortSignal={signal} recordingTargetLanguage={null} recordingOriginalLanguage={null} />;
  }
  const view = renderWithApp(<Harness />, {
    state: {
      user: { info: userInfo([membership("o1", { is_creator: !props.viewer })]), selectedOrganizationId: "o1", isOnboarding: false, isTalveraOnboarding: false, isVoiceTypingOnboarding: false, isTranslatorOnboarding: false },
      region: { regionName: "eu", regionBaseUrl: REGION },
    },
  });
  return { ...view, setAnalysis: (analysis: AnalysisResult | null) => act(() => setAnalysis(analysis)) };
}

describe("TranscriptAnalysisPanel", () => {
  it("keeps a regenerated result on screen until the stored one has arrived", async () => {
    shell.http = () => sse("New ", "summary");
    const { setAnalysis, store } = renderPanel({ analysis: stored("old", "Old summary") });
    expect(screen.getByText("Old summary")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Regenerate" }));
    await waitFor(() => expect(screen.getByText("New summary")).toBeTruthy());
    // The page's refetch may still hand back the old record: the new text stays.
    setAnalysis(stored("old", "Old summary"));
    expect(screen.getByText("New summary")).toBeTruthy();
    setAnalysis(stored("new", "New summary, stored"));
    await waitFor(() => expect(screen.getByText("New summary, stored")).toBeTruthy());
    expect(store.getState().transcriptionAnalysis.summarize).toBeUndefined();
    expect(JSON.parse(analysisRequests()[0].body!).metadata).toMatchObject({ transcription_id: "tr1", organization_id: "o1", action: "summarize" });
  });

  it("sends one request for a double click on Generate", async () => {
    shell.http = () => sse("Hello");
    renderPanel({ analysis: null });
    const generate = screen.getByRole("button", { name: "Generate" });
    act(() => {
      fireEvent.click(generate);
      fireEvent.click(generate);
    });
    await waitFor(() => expect(screen.getByText("Hello")).toBeTruthy());
    expect(analysisRequests()).toHaveLength(1);
  });

  it("shows the error state for a refused request", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    shell.http = () => ({ status: 500, body: "{}" });
    renderPanel({ analysis: null });
    fireEvent.click(screen.getByRole("button", { name: "Generate" }));
    expect(await screen.findByText("Error generating analysis. Please try again.")).toBeTruthy();
    expect(analysisRequests()).toHaveLength(1);
  });

  it("shows a viewer the stored analysis with Copy and nothing to generate", () => {
    renderPanel({ analysis: stored("s", "Stored text"), viewer: true });
    expect(screen.getByText("Stored text")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Copy" })).toBeTruthy();
    // The same date and time label as the record's header, not a second time format.
    expect(screen.getByText(`Generated on ${formatDateTimeLabel("2026-03-05T10:00:00Z")}`)).toBeTruthy();
    for (const name of ["Regenerate", "Generate"]) expect(screen.queryByRole("button", { name })).toBeNull();
    expect(screen.queryByLabelText("Output language")).toBeNull();
  });
});

describe("outputLanguageOptions", () => {
  it("puts the target, the source and the hints first, once each, and skips what is not a language", () => {
    const options = outputLanguageOptions("de", "Original", ["en", "de", "xx"]);
    expect(options.slice(0, 2)).toEqual([
      { value: "de", label: "German" },
      { value: "en", label: "English" },
    ]);
    expect(options.filter((o) => o.value === "de")).toHaveLength(1);
    expect(options.some((o) => o.value === "Original" || o.value === "xx")).toBe(false);
  });
});
