import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { useEffect, useState } from "react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RecordingTranscript } from "../../services/recording/LiveSessionController";
import type { RecordingValue } from "../../services/recording/RecordingContext";
import type { SttToken } from "../../services/stt/types";
import { makeStore } from "../../state/store";
import { setTranslationView } from "../../state/uiSettings";
import { setSelectedOrganizationId, setUserInfo } from "../../state/userStore";
import { membership, renderWithApp, userInfo } from "../../test/renderWithApp";
import { LiveModePage } from "./LiveModePage";
import { AppendList } from "../../utils/appendList";

const recording = vi.hoisted(() => ({ value: {} as Partial<RecordingValue & RecordingTranscript> }));
const flags = vi.hoisted(() => ({ talvera: true, translator: true }));
const saveSettings = vi.hoisted(() => vi.fn(async (_partial: Record<string, unknown>) => true));

vi.mock("../../services/recording/RecordingContext", () => ({ useRecording: () => recording.value, useLiveTranscript: () => recording.value }));
vi.mock("../../hooks/useOnboarding", () => ({
  useOnboarding: () => ({ isLoading: false, isVoiceTypingOnboarded: true, isTalveraOnboarded: flags.talvera, isTranslatorOnboarded: flags.translator }),
}));
vi.mock("../../hooks/usePermissions", () => ({ usePermissions: () => ({ isLoading: false, hasScreenCapturePermission: true }) }));
vi.mock("../../hooks/useDesktopSettings", async () => {
  const { defaultDesktopAppSettings } = await import("../../services/settings/desktopAppSettings");
  return { useDesktopSettings: () => ({ settings: defaultDesktopAppSettings(), isLoaded: true, save: saveSettings }) };
});
vi.mock("../../components/LanguagesBanner", () => ({ LanguagesBanner: () => null }));
vi.mock("../../components/frequencyBars/FrequencyBarsView", () => ({ SpectrumBars: () => null }));
vi.mock("../../services/api/globalApi", () => ({ useListProjectsQuery: () => ({ data: undefined }) }));
// The list itself is tested on its own; here it reports an empty first page.
vi.mock("../../components/transcriptions/TranscriptionList", () => ({
  TranscriptionList: ({ onEmptyChange, searchBarRef }: { onEmptyChange: (e: boolean, f: boolean) => void; searchBarRef: (el: HTMLDivElement | null) => void }) => {
    useEffect(() => onEmptyChange(true, false), [onEmptyChange]);
    return <div ref={searchBarRef}>search</div>;
  },
}));

function session(extra: Partial<RecordingValue & RecordingTranscript> = {}) {
  recording.value = {
    recorderState: "stopped", isRecording: false, isPaused: false, isUploading: false, finalTokens: AppendList.empty(), nonFinalTokens: [],
    translationConfig: { type: "one_way", target_language: "de" }, sessionContext: null, selectedProjectId: null,
    start: vi.fn(async () => {}), setTranslationConfig: vi.fn(), setSessionContext: vi.fn(), setSelectedProjectId: vi.fn(),
    ...extra,
  };
  return recording.value;
}

let seenState: unknown;
function StateProbe() {
  seenState = useLocation().state;
  return null;
}

function show(type: "transcription" | "translation", { viewer = false, state }: { viewer?: boolean; state?: unknown } = {}) {
  const path = type === "transcription" ? "/transcribe" : "/translate";
  const store = makeStore();
  store.dispatch(setUserInfo(userInfo([membership("o1", { is_creator: !viewer })])));
  store.dispatch(setSelectedOrganizationId("o1"));
  return renderWithApp(
    <MemoryRouter initialEntries={[{ pathname: path, state }]}>
      <Routes>
        <Route path={path} element={<><LiveModePage type={type} /><StateProbe /></>} />
      </Routes>
    </MemoryRouter>,
    { store },
  );
}

afterEach(() => {
  flags.talvera = true;
  flags.translator = true;
  vi.clearAllMocks();
});

describe("the recording pages", () => {
  it.each([
    ["a creator", false, "Start your first Talvera session.", true],
    ["a viewer", true, "No recording sessions found.", false],
  ])("for %s the empty list shows its title, and the panel only to those who may record", async (_who, viewer, title, panel) => {
    session();
    show("transcription", { viewer });
    expect(await screen.findByText(title)).toBeTruthy();
    expect(Boolean(screen.queryByText("Start recording here."))).toBe(panel);
    expect(Boolean(screen.queryByLabelText("Start recording"))).toBe(panel);
  });

  it.each([
    ["starts one session and clears the route state", { autoStart: true }, {}, true],
    ["a viewer starts nothing", { autoStart: true }, { viewer: true }, false],
    ["nothing without the route state", undefined, {}, false],
  ])("auto start: %s", async (_name, state, options, starts) => {
    const s = session();
    const view = show("transcription", { state, ...options });
    await screen.findByText("search");
    if (starts) await waitFor(() => expect(s.start).toHaveBeenCalledWith("transcription"));
    await waitFor(() => expect(seenState).toEqual(state ? {} : null));
    view.rerender(<></>);
    expect(s.start).toHaveBeenCalledTimes(starts ? 1 : 0);
  });

  it("shows the intro until the feature's onboarding is done; Start marks it as running", async () => {
    flags.translator = false;
    session();
    const view = show("translation");
    fireEvent.click(await screen.findByText("Start"));
    expect(screen.getByText("Speak and understand across languages")).toBeTruthy();
    expect(view.store.getState().user.isTranslatorOnboarding).toBe(true);
  });

  it("takes the covered list out of the drawing once it has faded under a session, and brings it back where it was, fading in", async () => {
    let redraw = () => {};
    function Page() {
      const [, set] = useState(0);
      redraw = () => act(() => set((n) => n + 1));
      return <LiveModePage type="transcription" />;
    }
    session();
    const store = makeStore();
    store.dispatch(setUserInfo(userInfo([membership("o1")])));
    store.dispatch(setSelectedOrganizationId("o1"));
    renderWithApp(<MemoryRouter initialEntries={["/transcribe"]}><Routes><Route path="/transcribe" element={<Page />} /></Routes></MemoryRouter>, { store });
    const emptyState = () => screen.getByText("Start your first Talvera session.").closest<HTMLElement>("[style*='z-index']")!;
    await screen.findByText("Start your first Talvera session.");
    const list = screen.getByTestId("sessions-under-panel");
    const fading = list.firstElementChild as HTMLElement;
    list.scrollTop = 120;
    session({ recorderState: "recording", isRecording: true });
    redraw();
    expect(fading.style.opacity).toBe("0");
    expect(list.style.display).toBe("");
    await waitFor(() => expect(list.style.display).toBe("none"));
    expect(emptyState().style.display).toBe("none");
    list.scrollTop = 0;
    session();
    redraw();
    await waitFor(() => expect(list.style.display).toBe(""));
    expect(list.scrollTop).toBe(120);
    expect(emptyState().style.display).toBe("");
    await waitFor(() => expect(fading.style.opacity).toBe("1"));
  });

  it("keeps the language pair fixed while a session is paused or an upload runs", async () => {
    session({ recorderState: "stopped", isUploading: true });
    show("translation");
    expect((await screen.findByLabelText("Source")).hasAttribute("disabled")).toBe(true);
    expect(screen.getByLabelText("Target").hasAttribute("disabled")).toBe(true);
  });
});

describe("the live translation", () => {
  // jsdom lays nothing out; the virtual list needs a viewport of some height to draw rows.
  beforeEach(() => {
    vi.spyOn(Element.prototype, "clientHeight", "get").mockReturnValue(600);
    vi.spyOn(Element.prototype, "clientWidth", "get").mockReturnValue(800);
  });
  afterEach(() => vi.restoreAllMocks());

  const token = (text: string, translation_status: SttToken["translation_status"]): SttToken => ({ text, is_final: true, translation_status, start_ms: 0, end_ms: 0, confidence: 1 }) as SttToken;

  it.each([
    ["both", [["Transcription", "German"], "Translation will appear here..."]],
    ["source", [["Transcription"], null]],
  ] as const)("with the view %s", async (view, [titles, placeholder]) => {
    session({ recorderState: "recording", isRecording: true, finalTokens: AppendList.from([token("Hallo", "original")]) });
    const page = show("translation");
    page.store.dispatch(setTranslationView(view));
    expect(await screen.findByText("Hallo")).toBeTruthy();
    for (const t of titles) expect(screen.getByText(t)).toBeTruthy();
    expect(screen.queryByText("German") === null).toBe(!titles.includes("German" as never));
    expect(screen.queryByText("Translation will appear here...")?.textContent ?? null).toBe(placeholder);
  });
});

describe("the session settings", () => {
  it.each([
    ["recording", false],
    ["paused", true],
  ] as const)("while %s the audio switch can change: %s", async (recorderState, changeable) => {
    session({ recorderState, isRecording: true, isPaused: recorderState === "paused" });
    show("transcription");
    fireEvent.click(await screen.findByLabelText("Session settings"));
    const toggle = await screen.findByLabelText("System audio");
    expect((toggle as HTMLInputElement).checked).toBe(true);
    expect((toggle as HTMLInputElement).disabled).toBe(!changeable);
    expect(screen.getByText("Add extra context").closest("button")?.disabled).toBe(!changeable);
    if (changeable) {
      fireEvent.click(toggle);
      await waitFor(() => expect(saveSettings).toHaveBeenCalledWith({ recordSystemAudio: false }));
    }
  });
});
