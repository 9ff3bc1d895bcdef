import { fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../platform/fakeBridge";
import type { SttToken } from "../../services/api/types";
import { renderWithApp } from "../../test/renderWithApp";
import { speakerColors } from "../../utils/palette";
import { AudioPlayerProvider } from "../audioPlayer/AudioPlayerProvider";
import { useAudioPlayerContext } from "../audioPlayer/audioPlayerContext";
import { LiveChunkText } from "./LiveChunkText";
import { speakerLabelColor } from "./SpeakerBadge";
import { StoredTranscriptView } from "./StoredTranscriptView";
import { StoredTranslationView } from "./StoredTranslationView";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
  bridge.answer("plugin:clipboard-manager|write_text", null);
});
afterEach(() => removeFakeBridge());

// jsdom lays nothing out: the stored views draw only the rows inside their scroll container, so
// give every element a height (the container marked "scroller" 400 px, anything else 40 px) and
// let scrolling move the container.
const SCROLLER_PX = 400;
const ROW_PX = 40;
const heightOf = (element: Element) => (element.getAttribute("data-testid") === "scroller" ? SCROLLER_PX : ROW_PX);
beforeEach(() => {
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
    return new DOMRect(0, 0, 800, heightOf(this));
  });
  vi.spyOn(Element.prototype, "clientHeight", "get").mockImplementation(function (this: Element) {
    return heightOf(this);
  });
  vi.spyOn(Element.prototype, "scrollHeight", "get").mockReturnValue(ROW_PX * 1000);
  vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(ROW_PX);
  Element.prototype.scrollTo = function (this: Element, options?: ScrollToOptions | number) {
    this.scrollTop = typeof options === "object" ? (options.top ?? this.scrollTop) : this.scrollTop;
    this.dispatchEvent(new Event("scroll"));
  } as Element["scrollTo"];
});
afterEach(() => {
  vi.restoreAllMocks();
  Reflect.deleteProperty(Element.prototype, "scrollTo");
});

describe("speaker colours", () => {
  it.each([
    ["1", 0],
    ["2", 1],
    ["0", 0],
    ["26", 0],
    ["-3", 21],
    ["guest", 0],
  ])("label %s takes colour %i", (label, index) => {
    expect(speakerLabelColor(label)).toBe(speakerColors[index]);
  });
});

describe("stored views", () => {
  it("shows names from the record, drops <end> and reports an empty transcript", () => {
    const tokens: SttToken[] = [{ text: "Hi", speaker: "1" }, { text: "<end>" }, { text: " yo", speaker: "2" }];
    renderWithApp(
      <AudioPlayerProvider>
        <StoredTranscriptView record={{ tokens, speaker_names: { "1": "Ana", "2": null } }} />
        <StoredTranscriptView record={{ tokens: [], speaker_names: {} }} />
      </AudioPlayerProvider>,
    );
    const [full] = screen.getAllByTestId("stored-transcript");
    expect(full.textContent).toBe("AnaHiSpeaker 2yo");
    expect(screen.getByText("This transcription is empty")).toBeTruthy();
  });

  it("copies a column's text and offers no Copy for an empty column", async () => {
    const record = {
      tokens: [{ text: "Hello", speaker: "1", translation_status: "original" as const }],
      speaker_names: {},
      parameters: { translation: { type: "one_way", target_language: "de" } },
    };
    renderWithApp(
      <AudioPlayerProvider>
        <StoredTranslationView record={record} />
      </AudioPlayerProvider>,
    );
    expect(screen.getByText("Original")).toBeTruthy();
    expect(screen.getByText("German")).toBeTruthy();
    const [left, right] = screen.getAllByRole("button", { name: "Copy" });
    expect(right).toHaveProperty("disabled", true);
    fireEvent.click(left);
    await waitFor(() => expect(bridge.callsOf("plugin:clipboard-manager|write_text")).toEqual([{ text: "Speaker 1:\nHello" }]));
    expect(await screen.findByText("Copied")).toBeTruthy();
  });

  it("outside a player provider fails with the provider's message", () => {
    expect(() => renderWithApp(<StoredTranscriptView record={{ tokens: [], speaker_names: {} }} />)).toThrow("useAudioPlayerContext must be used within AudioPlayerProvider");
  });
});

describe("live blocks", () => {
  it("shows a pause as its separator, and the text still being recognised apart and faint", () => {
    renderWithApp(
      <>
        <LiveChunkText chunk={{ isPause: true, tokens: [] }} />
        <LiveChunkText chunk={{ speaker: "1", isPause: false, tokens: [{ text: "One", is_final: true }, { text: " two", is_final: false }] }} />
      </>,
    );
    expect(screen.getByText("Transcription paused")).toBeTruthy();
    const pending = screen.getByText("two");
    expect(pending.style.opacity).toBe("0.6");
    expect(pending.previousElementSibling?.textContent).toBe("One");
  });
});

describe("following the playback", () => {
  function Controls({ seekTo = 0 }: { seekTo?: number }) {
    const { autoScrollEnabled, setIsPlaying, setCurrentTime } = useAudioPlayerContext();
    return (
      <>
        <span data-testid="following">{String(autoScrollEnabled)}</span>
        <button onClick={() => setIsPlaying(true)}>play</button>
        <button onClick={() => setIsPlaying(false)}>pause</button>
        <button onClick={() => setCurrentTime(seekTo)}>seek</button>
      </>
    );
  }

  // 200 one-word blocks, a second each, speakers taking turns: far more than fit on screen.
  const longTokens: SttToken[] = Array.from({ length: 200 }, (_, i) => ({ text: `w${i}`, speaker: String(1 + (i % 2)), start_ms: i * 1000, end_ms: i * 1000 + 800 }));
  const longRecord = { tokens: longTokens, speaker_names: {}, parameters: { translation: { type: "one_way", target_language: "de" } } };

  it.each([
    ["single column", () => <StoredTranscriptView record={longRecord} />],
    ["translation", () => <StoredTranslationView record={longRecord} />],
  ])("%s: draws only the blocks on screen and brings the played word's block in while following", async (_name, view) => {
    renderWithApp(
      <AudioPlayerProvider>
        <div data-testid="scroller" style={{ overflowY: "auto" }}>
          {view()}
        </div>
        <Controls seekTo={150.3} />
      </AudioPlayerProvider>,
    );
    expect(screen.getAllByText("w0")).not.toHaveLength(0);
    expect(screen.queryAllByText("w150")).toHaveLength(0);
    fireEvent.click(screen.getByText("play"));
    fireEvent.click(screen.getByText("seek"));
    const [word] = await screen.findAllByText("w150");
    expect(word.getAttribute("data-word")).toBe("current");
    expect(screen.queryAllByText("w0")).toHaveLength(0);
  });

  it("stops following on a wheel gesture and follows again on play or pause", () => {
    renderWithApp(
      <AudioPlayerProvider>
        <div data-testid="scroller">
          <StoredTranscriptView record={{ tokens: [{ text: "Hi", speaker: "1", start_ms: 0, end_ms: 100 }], speaker_names: {} }} />
        </div>
        <Controls />
      </AudioPlayerProvider>,
    );
    fireEvent.click(screen.getByText("play"));
    fireEvent.wheel(screen.getByTestId("scroller"));
    expect(screen.getByTestId("following").textContent).toBe("false");
    fireEvent.click(screen.getByText("pause"));
    expect(screen.getByTestId("following").textContent).toBe("true");
  });
});
