import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../platform/fakeBridge";
import { recordingStreamUrl } from "../../platform/recordings";
import { renderWithApp } from "../../test/renderWithApp";
import { AudioPlayer, LOADING_TIMEOUT_MS } from "./AudioPlayer";
import { AudioPlayerProvider } from "./AudioPlayerProvider";
import { useAudioPlayerContext } from "./audioPlayerContext";
import { formatPlaybackTime, skipTarget } from "./playerTime";

// jsdom's media element neither loads nor plays: the element here is a fake that keeps what
// the player sets and answers a duration once "loaded".
let bridge: FakeBridge;
const fetched: string[] = [];
let revoked: string[] = [];

beforeEach(() => {
  bridge = installFakeBridge();
  fetched.length = 0;
  revoked = [];
  vi.spyOn(globalThis, "fetch").mockImplementation(async (input) => {
    fetched.push(String(input));
    return new Response(new Blob([new Uint8Array(8)], { type: "audio/wav" }));
  });
  let blobs = 0;
  URL.createObjectURL = () => `blob:quorel/${++blobs}`;
  URL.revokeObjectURL = (url: string) => void revoked.push(url);
  vi.spyOn(HTMLMediaElement.prototype, "load").mockImplementation(() => {});
  vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(() => {});
  vi.spyOn(HTMLMediaElement.prototype, "play").mockImplementation(() => Promise.resolve());
  const times = new WeakMap<HTMLMediaElement, number>();
  Object.defineProperty(HTMLMediaElement.prototype, "currentTime", {
    configurable: true,
    get() {
      return times.get(this) ?? 0;
    },
    set(v: number) {
      times.set(this, v);
    },
  });
  Object.defineProperty(HTMLMediaElement.prototype, "duration", { configurable: true, get: () => 60 });
});

afterEach(() => {
  // Unmount while the fake element is still in place: detaching pauses and reloads it.
  cleanup();
  vi.restoreAllMocks();
  removeFakeBridge();
});

function Probe() {
  const { currentTime } = useAudioPlayerContext();
  return <span data-testid="context-time">{currentTime}</span>;
}

let showRecording: (id: string) => void = () => {};
function Host({ initial, onVisibilityChange }: { initial: string; onVisibilityChange?: (v: boolean) => void }) {
  const [id, setId] = useState(initial);
  showRecording = (next) => act(() => setId(next));
  return (
    <AudioPlayerProvider>
      <AudioPlayer recordingId={id} onVisibilityChange={onVisibilityChange} />
      <Probe />
    </AudioPlayerProvider>
  );
}

const renderPlayer = (id: string, onVisibilityChange?: (v: boolean) => void) => renderWithApp(<Host initial={id} onVisibilityChange={onVisibilityChange} />);

const audio = () => document.querySelector("audio") as HTMLAudioElement;

async function loaded() {
  await waitFor(() => expect(audio()?.getAttribute("src")).toMatch(/^blob:/));
  fireEvent.loadedMetadata(audio());
  await screen.findByTestId("player-duration");
}

describe("AudioPlayer", () => {
  it.each([
    [3725, "1:02:05"],
    [125, "2:05"],
    [7.9, "0:07"],
    [Number.NaN, "0:00"],
  ])("formats %s s as %s", (seconds, text) => {
    expect(formatPlaybackTime(seconds)).toBe(text);
  });

  it.each([
    [55, 10, 60, 60],
    [4, -10, 60, 0],
    [20, 10, 60, 30],
  ])("skipping from %s by %s within %s lands at %s", (from, delta, duration, to) => {
    expect(skipTarget(from, delta, duration)).toBe(to);
  });

  it("plays the recording from a Blob URL fetched through the scheme, and seeks within bounds", async () => {
    bridge.answer("get_recording", "/data/recordings/a b.wav");
    renderPlayer("a b");
    await loaded();
    expect(fetched).toEqual([recordingStreamUrl("a b")]);
    expect(fetched[0]).toBe("stream://localhost/a%20b");
    expect(screen.getByTestId("player-duration").textContent).toBe("1:00");

    audio().currentTime = 55;
    fireEvent.click(screen.getByLabelText("Skip forward 10s"));
    expect(audio().currentTime).toBe(60);
    await waitFor(() => expect(screen.getByTestId("context-time").textContent).toBe("60"));
    audio().currentTime = 4;
    fireEvent.click(screen.getByLabelText("Skip back 10s"));
    expect(audio().currentTime).toBe(0);
  });

  it("mutes, and unmutes when the volume is raised again", async () => {
    bridge.answer("get_recording", "/r.wav");
    renderPlayer("r");
    await loaded();
    fireEvent.click(screen.getByLabelText("Mute"));
    expect(audio().muted).toBe(true);
    expect(screen.getByLabelText("Unmute")).toBeTruthy();
    const volume = screen.getByRole("slider", { name: "Volume" });
    // The slider shows 0 while muted; one step up sets 0.01 and gives the sound back.
    fireEvent.keyDown(volume, { key: "ArrowRight" });
    expect(audio().volume).toBeCloseTo(0.01);
    expect(audio().muted).toBe(false);
    expect(screen.getByLabelText("Mute")).toBeTruthy();
  });

  it("hides without a local recording and when the check fails", async () => {
    const visibility = vi.fn();
    bridge.answer("get_recording", null);
    const { unmount } = renderPlayer("gone", visibility);
    await waitFor(() => expect(visibility).toHaveBeenLastCalledWith(false));
    expect(screen.queryByTestId("audio-player")).toBeNull();
    unmount();
    bridge.reject("get_recording", "boom");
    renderPlayer("gone");
    await waitFor(() => expect(screen.queryByTestId("audio-player")).toBeNull());
  });

  it("ignores a late answer for an earlier recording and gives each recording its own element", async () => {
    let answerFirst: (path: string | null) => void = () => {};
    bridge.answer("get_recording", ({ id }: { id: string }) => (id === "first" ? new Promise((resolve) => (answerFirst = resolve)) : "/second.wav"));
    renderPlayer("first");
    showRecording("second");
    await loaded();
    const second = audio();
    act(() => answerFirst(null));
    await act(async () => {});
    expect(audio()).toBe(second);
    expect(fetched).toEqual(["stream://localhost/second"]);
  });

  it("revokes the Blob URL when the recording changes or the player goes away", async () => {
    bridge.answer("get_recording", ({ id }: { id: string }) => `/${id}.wav`);
    const { unmount } = renderPlayer("one");
    await loaded();
    const first = audio();
    const firstUrl = first.getAttribute("src");
    showRecording("two");
    await waitFor(() => expect(revoked).toEqual([firstUrl]));
    await loaded();
    expect(audio()).not.toBe(first);
    const secondUrl = audio().getAttribute("src");
    unmount();
    expect(revoked).toEqual([firstUrl, secondUrl]);
  });

  it("lets go of a recording still starting only once its metadata arrived", async () => {
    bridge.answer("get_recording", "/starting.wav");
    const { unmount } = renderPlayer("starting");
    await waitFor(() => expect(audio()?.getAttribute("src")).toMatch(/^blob:/));
    const element = audio();
    const url = element.getAttribute("src");
    unmount();
    expect(revoked).toEqual([]);
    expect(element.getAttribute("src")).toBe(url);
    fireEvent.loadedMetadata(element);
    expect(revoked).toEqual([url]);
    expect(element.getAttribute("src")).toBeNull();
  });

  it("stops saying it is loading after the time-out when no metadata arrives", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      bridge.answer("get_recording", "/slow.wav");
      renderPlayer("slow");
      await screen.findByText("Loading audio...");
      await act(async () => {
        vi.advanceTimersByTime(LOADING_TIMEOUT_MS + 10);
      });
      expect(screen.queryByText("Loading audio...")).toBeNull();
      expect(screen.getByLabelText("Play")).toHaveProperty("disabled", true);
    } finally {
      vi.useRealTimers();
    }
  });
});
