import { act } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../platform/fakeBridge";
import type { RecordingTranscript } from "../../services/recording/LiveSessionController";
import type { RecordingValue } from "../../services/recording/RecordingContext";
import { renderWithApp } from "../../test/renderWithApp";
import { AppendList } from "../../utils/appendList";
import { RecordingPanel } from "./RecordingPanel";

const recording = vi.hoisted(() => ({ value: {} as Partial<RecordingValue & RecordingTranscript> }));
vi.mock("../../services/recording/RecordingContext", () => ({ useRecording: () => recording.value, useLiveTranscript: () => recording.value }));
vi.mock("../../services/api/globalApi", () => ({ useListProjectsQuery: () => ({ data: undefined }) }));

let bridge: FakeBridge;
const chunk = (sample: number) => [sample & 0xff, (sample >> 8) & 0xff, 0, 0];

describe("the recording panel's bars", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date", "requestAnimationFrame", "cancelAnimationFrame", "performance"] });
    bridge = installFakeBridge("settings");
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("move with every chunk of a session but paint at most 10 frames a second", async () => {
    recording.value = {
      recorderState: "recording", isRecording: true, isPaused: false, isUploading: false, finalTokens: AppendList.empty(), nonFinalTokens: [],
      translationConfig: { type: "one_way", target_language: "de" }, sessionContext: null, selectedProjectId: null,
      start: vi.fn(async () => {}), setTranslationConfig: vi.fn(), setSessionContext: vi.fn(), setSelectedProjectId: vi.fn(),
    };
    // jsdom lays nothing out: the panel is as wide as a window.
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(1188);
    const frames = vi.spyOn(HTMLCanvasElement.prototype, "getContext");
    renderWithApp(<RecordingPanel type="transcription" />);
    await act(() => vi.advanceTimersByTimeAsync(10));
    const before = frames.mock.calls.length;
    for (let i = 0; i < 10; i++) {
      await act(async () => {
        bridge.fire("stream_audio", Array.from({ length: 400 }, () => chunk(i % 2 ? 9000 : -9000)).flat());
        await vi.advanceTimersByTimeAsync(100);
      });
    }
    // A second of chunks: the bars move (a frame per chunk or so), never more than 10 a second.
    const painted = frames.mock.calls.length - before;
    expect(painted).toBeGreaterThanOrEqual(8);
    expect(painted).toBeLessThanOrEqual(11);
  });
});
