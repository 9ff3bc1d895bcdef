import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../platform/fakeBridge";
import { FakeAudioContext, installFakeAudioContext, serveRecordings, type ServedRecording } from "../../test/fakeRecordingAudio";
import { renderWithApp } from "../../test/renderWithApp";
import { AudioPlayer, LOADING_TIMEOUT_MS } from "./AudioPlayer";
import { AudioPlayerProvider } from "./AudioPlayerProvider";
import { useAudioPlayerContext } from "./audioPlayerContext";
import { formatPlaybackTime, skipTarget } from "./playerTime";

// The scheme and Web Audio are the stand-ins of test/fakeRecordingAudio: recordings of any
// length answered range by range, and an audio context whose clock the test moves.
let bridge: FakeBridge;
let served: ServedRecording;

beforeEach(() => {
  bridge = installFakeBridge();
  installFakeAudioContext();
  served = serveRecordings({ "a b": 60, r: 60, one: 30, two: 45, second: 60 });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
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

async function loaded() {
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

  it("opens the recording through the scheme by its head only, and seeks within bounds", async () => {
    bridge.answer("get_recording", "/data/recordings/a b.wav");
    renderPlayer("a b");
    await loaded();
    expect([...served.asked.keys()]).toEqual(["a b"]);
    expect(vi.mocked(globalThis.fetch).mock.calls[0][0]).toBe("stream://localhost/a%20b");
    expect(served.asked.get("a b")).toHaveLength(1);
    expect(screen.getByTestId("player-duration").textContent).toBe("1:00");

    fireEvent.click(screen.getByLabelText("Skip forward 10s"));
    await waitFor(() => expect(screen.getByTestId("context-time").textContent).toBe("10"));
    expect(screen.getByTestId("player-position").textContent).toBe("0:10");
    fireEvent.click(screen.getByLabelText("Skip back 10s"));
    fireEvent.click(screen.getByLabelText("Skip back 10s"));
    await waitFor(() => expect(screen.getByTestId("context-time").textContent).toBe("0"));
  });

  it("shows a spinner, not Pause, between the click on Play and the first sound", async () => {
    bridge.answer("get_recording", "/r.wav");
    renderPlayer("r");
    await loaded();
    // Hold the first read of sound until the test lets it through.
    const scheme = vi.mocked(globalThis.fetch).getMockImplementation()!;
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    vi.mocked(globalThis.fetch).mockImplementation(async (input, init) => {
      await held;
      return scheme(input, init);
    });
    fireEvent.click(screen.getByLabelText("Play"));
    await screen.findByTestId("player-waiting");
    expect(document.querySelector('[data-testid="audio-player"] .tabler-icon-player-pause-filled')).toBeNull();
    await act(async () => release());
    await waitFor(() => expect(screen.queryByTestId("player-waiting")).toBeNull());
    expect(screen.getByLabelText("Pause")).toBeTruthy();
    expect(FakeAudioContext.made[0].started.length).toBeGreaterThan(0);
    fireEvent.click(screen.getByLabelText("Pause"));
    await screen.findByLabelText("Play");
  });

  it("mutes, and unmutes when the volume is raised again", async () => {
    bridge.answer("get_recording", "/r.wav");
    renderPlayer("r");
    await loaded();
    fireEvent.click(screen.getByLabelText("Mute"));
    expect(screen.getByLabelText("Unmute")).toBeTruthy();
    const volume = screen.getByRole("slider", { name: "Volume" });
    // The slider shows 0 while muted; one step up sets 0.01 and gives the sound back.
    fireEvent.keyDown(volume, { key: "ArrowRight" });
    expect(volume.getAttribute("aria-valuenow")).toBe("0.01");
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

  it("says so when the recording cannot be read", async () => {
    bridge.answer("get_recording", "/missing.wav");
    renderPlayer("missing");
    await screen.findByText("Failed to load audio file");
  });

  it("ignores a late answer for an earlier recording", async () => {
    let answerFirst: (path: string | null) => void = () => {};
    bridge.answer("get_recording", ({ id }: { id: string }) => (id === "first" ? new Promise((resolve) => (answerFirst = resolve)) : "/second.wav"));
    renderPlayer("first");
    showRecording("second");
    await loaded();
    act(() => answerFirst(null));
    await act(async () => {});
    expect(screen.getByTestId("player-duration").textContent).toBe("1:00");
    expect([...served.asked.keys()]).toEqual(["second"]);
  });

  it("stops the sound and closes its audio when the recording changes or the player goes away", async () => {
    bridge.answer("get_recording", ({ id }: { id: string }) => `/${id}.wav`);
    const { unmount } = renderPlayer("one");
    await loaded();
    fireEvent.click(screen.getByLabelText("Play"));
    await screen.findByLabelText("Pause");
    showRecording("two");
    await waitFor(() => expect(screen.getByTestId("player-duration").textContent).toBe("0:45"));
    const [first] = FakeAudioContext.made;
    expect(first.state).toBe("closed");
    expect(first.started.every((s) => s.stopped)).toBe(true);
    expect(screen.getByLabelText("Play")).toBeTruthy();
    fireEvent.click(screen.getByLabelText("Play"));
    await screen.findByLabelText("Pause");
    unmount();
    expect(FakeAudioContext.made[1].state).toBe("closed");
  });

  it("stops saying it is loading after the time-out when no metadata arrives", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      vi.mocked(globalThis.fetch).mockImplementation(() => new Promise<Response>(() => {}));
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
