import { act, screen } from "@testing-library/react";
import { MotionGlobalConfig } from "motion/react";
import { Profiler } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../platform/fakeBridge";
import { fakeNativeState } from "../../test/fakeNativeState";
import { membership, renderWithApp, userInfo } from "../../test/renderWithApp";
import OverlayView from "./OverlayView";

// The controller has its own tests; here the view only hears the events it would send.
vi.mock("../../services/dictation/DictationController", () => ({
  DictationController: class {
    start() {}
    dispose() {}
  },
}));

let bridge: FakeBridge;

async function renderOverlay(settings: Record<string, unknown> = {}, styles: Array<{ id: string; name: string; prompt: string; color: string }> = []) {
  const state = fakeNativeState(bridge, { organizationId: "o1", settings });
  state.styles = styles;
  const view = renderWithApp(<OverlayView />);
  await act(() => vi.advanceTimersByTimeAsync(10));
  return view;
}

const fire = async (event: string, payload: unknown = null) => {
  await act(async () => {
    bridge.fire(event, payload);
    await vi.advanceTimersByTimeAsync(0);
  });
};
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const message = (...texts: Array<[string, boolean, string?]>) => ({ tokens: texts.map(([text, is_final, translation_status]) => ({ text, is_final, translation_status })) });
const chunk = (sample: number) => [sample & 0xff, (sample >> 8) & 0xff, 0, 0];

describe("OverlayView", () => {
  // Enter and leave at once: what matters here is what is shown, not the motion.
  beforeAll(() => {
    MotionGlobalConfig.skipAnimations = true;
  });
  beforeEach(() => {
    // Animation frames and the clock too, so that enter and exit animations run to their end.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date", "requestAnimationFrame", "cancelAnimationFrame", "performance"] });
    bridge = installFakeBridge("overlay");
    Object.defineProperty(navigator, "permissions", { configurable: true, value: { query: async () => ({ state: "granted" }) } });
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("shows the live text only from 2000 ms after the start, then all of it", async () => {
    await renderOverlay();
    await fire("recording_started", { active_app_name: "Editor" });
    await fire("stream_dictation_audio", chunk(300));
    await fire("transcription_message", message(["Hello", true], [" wor", false]));
    await advance(1999);
    expect(screen.queryByTestId("live-text")).toBeNull();
    await fire("transcription_message", message([" world", true], ["<fin>", true]));
    await advance(1);
    expect(screen.getByTestId("live-text").textContent).toBe("Hello world");
    expect(screen.getByTestId("overlay-pill").dataset.active).toBe("true");
  });

  it("renders nothing again for a message that leaves the shown text as it was", async () => {
    // The service repeats its unfinished words in message after message, ten a second.
    const commits = vi.fn();
    fakeNativeState(bridge, { organizationId: "o1", settings: {} });
    renderWithApp(
      <Profiler id="overlay" onRender={commits}>
        <OverlayView />
      </Profiler>,
    );
    await advance(10);
    await fire("recording_started", { active_app_name: "Editor" });
    await fire("stream_dictation_audio", chunk(300));
    await advance(2000);
    await fire("transcription_message", message(["Hello", true], [" wor", false]));
    await advance(500);
    expect(screen.getByTestId("live-text").textContent).toBe("Hello wor");
    const before = commits.mock.calls.length;
    for (let i = 0; i < 5; i++) await fire("transcription_message", message([" wor", false]));
    await fire("transcription_message", { tokens: [], total_audio_proc_ms: 900 });
    expect(commits.mock.calls.length).toBe(before);
    await fire("transcription_message", message([" world", false]));
    expect(screen.getByTestId("live-text").textContent).toBe("Hello world");
    expect(commits.mock.calls.length).toBeGreaterThan(before);
  });

  it("warns after 3000 ms of silent audio and stops warning at the next chunk with sound", async () => {
    await renderOverlay();
    await fire("recording_started", { active_app_name: "" });
    await fire("stream_dictation_audio", chunk(0));
    await advance(3000);
    expect(screen.getByRole("alert").textContent).toBe("We can't hear you.Check if your microphone input is working.");
    await fire("stream_dictation_audio", chunk(-5));
    await advance(500);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("tells a viewer they cannot dictate, even while text arrives", async () => {
    await renderOverlay();
    await fire("organization_changed", { organizationId: "o1", region: { name: "eu", baseUrl: "https://eu.example" }, userInfo: userInfo([membership("o1", { is_creator: false })]) });
    await fire("recording_started", { active_app_name: "" });
    await fire("stream_dictation_audio", chunk(100));
    await fire("transcription_message", message(["secret", true]));
    await advance(2500);
    expect(screen.getByRole("alert").textContent).toContain("You're a viewer");
    expect(screen.queryByTestId("live-text")).toBeNull();
  });

  it("shows the status error ahead of a missing microphone, and a signed-out key after it", async () => {
    await renderOverlay();
    await fire("recording_started", { active_app_name: "" });
    await fire("stream_dictation_audio", chunk(100));
    await fire("sttws_status_updated", { status: "no_api_key" });
    expect(screen.getByRole("alert").textContent).toContain("Unauthenticated");
    await fire("sttws_status_updated", { status: "error" });
    expect(screen.getByRole("alert").textContent).toContain("An unexpected error occurred");
    await fire("sttws_status_updated", { status: "processing" });
    expect(screen.getByTestId("processing")).toBeTruthy();
  });

  it("while translating shows the translation, not the source, and the language dot", async () => {
    await renderOverlay({ dictationTargetLanguage: "en", textStyle: "none" });
    await fire("recording_started", { active_app_name: "" });
    await fire("stream_dictation_audio", chunk(100));
    await fire("transcription_message", message(["Hola", true, "original"], ["Hello", true, "translation"], [" OK", true, "none"]));
    await advance(2000);
    expect(screen.getByTestId("live-text").textContent).toBe("Hello OK");
    expect(screen.getByTestId("language-icon")).toBeTruthy();
    expect(screen.queryByTestId("style-icon")).toBeNull();
  });

  it.each([
    ["#123456", "#FFFFFF"],
    ["#EEEEEE", "#000000"],
  ])("draws the icon of a custom style coloured %s in %s", async (color, icon) => {
    await renderOverlay({ textStyle: "c1" }, [{ id: "c1", name: "Mine", prompt: "p", color }]);
    await fire("recording_started", { active_app_name: "" });
    expect(screen.getByTestId("style-icon").getAttribute("stroke")).toBe(icon);
  });

  it("reports what it draws and draws its bars only while a dictation shows", async () => {
    bridge.answer("plugin:window|set_drawn_area", null);
    const areas = () => bridge.callsOf("plugin:window|set_drawn_area");
    // Each canvas frame asks for the drawing context once.
    const frames = vi.spyOn(HTMLCanvasElement.prototype, "getContext");
    // jsdom lays nothing out: the drawn elements get the pill's box at the bottom of the screen.
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      const box = this.hasAttribute("data-drawn") ? { x: 600.5, y: 640, width: 80, height: 36 } : { x: 0, y: 0, width: 0, height: 0 };
      return { ...box, left: box.x, top: box.y, right: box.x + box.width, bottom: box.y + box.height, toJSON: () => box } as DOMRect;
    });
    await renderOverlay();
    await advance(1000);
    expect(areas()).toEqual([]);
    expect(frames).not.toHaveBeenCalled();

    await fire("recording_started", { active_app_name: "" });
    await advance(500);
    // Silence: the floor line once, then no frame until a bar has something to show.
    expect(frames.mock.calls.length).toBe(1);
    expect(areas().at(-1)).toEqual({ label: "overlay", area: { x: 598, y: 638, width: 85, height: 40 } });
    const bars = screen.getByTestId("spectrum-bars");
    expect(bars.dataset.visible).toBe("false");
    for (let i = 0; i < 5; i++) {
      await fire("stream_dictation_audio", Array.from({ length: 400 }, () => chunk(i % 2 ? 9000 : -9000)).flat());
      await advance(100);
      // Shown from the first chunk with sound, and still shown while they keep coming.
      expect(bars.dataset.visible).toBe("true");
    }
    // The bars move, at most 10 frames a second (the floor line's frame and 0.5 s of them).
    expect(frames.mock.calls.length).toBeGreaterThan(4);
    expect(frames.mock.calls.length).toBeLessThanOrEqual(1 + 6);
    // They dim 300 ms after the last chunk with sound, not before.
    await advance(190);
    expect(bars.dataset.visible).toBe("true");
    await advance(20);
    expect(bars.dataset.visible).toBe("false");

    await fire("transcription_finished", "");
    await advance(1000);
    expect(areas().at(-1)).toEqual({ label: "overlay", area: null });
    const drawnSoFar = frames.mock.calls.length;
    await advance(1000);
    expect(frames.mock.calls.length).toBe(drawnSoFar);
  });

  it("fades out and empties the text on an empty transcription_finished", async () => {
    await renderOverlay();
    await fire("recording_started", { active_app_name: "" });
    await fire("stream_dictation_audio", chunk(100));
    await fire("transcription_message", message(["gone", true]));
    await advance(2000);
    expect(screen.getByTestId("live-text")).toBeTruthy();
    await fire("transcription_finished", "");
    await advance(1000);
    expect(screen.queryByTestId("live-text")).toBeNull();
    expect(screen.getByTestId("overlay-pill").dataset.active).toBe("false");
    // A new dictation starts with no text from the last one.
    await fire("recording_started", { active_app_name: "" });
    await advance(2000);
    expect(screen.queryByTestId("live-text")).toBeNull();
  });
});
