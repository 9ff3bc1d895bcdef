import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { parseWavLayout, RECORDING_HEAD_BYTES } from "../../platform/recordings";
import { FAKE_RATE, FakeAudioContext, installFakeAudioContext, sampleAt, serveRecordings, wavHead } from "../../test/fakeRecordingAudio";
import { RecordingPlayback } from "./recordingPlayback";

const HOUR = 3600;

beforeEach(() => {
  vi.useFakeTimers();
  installFakeAudioContext();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** Lets the faked reads answer and the timers run for `ms`, moving the audio clock along. */
async function run(ms: number) {
  for (let t = 0; t < ms; t += 50) {
    FakeAudioContext.made.forEach((c) => c.advance(0.05));
    await vi.advanceTimersByTimeAsync(50);
  }
}

function opened(id: string) {
  const playback = new RecordingPlayback(id);
  const events: string[] = [];
  for (const type of ["loadedmetadata", "play", "waiting", "playing", "pause", "ended", "seeked", "error"]) playback.addEventListener(type, () => events.push(type));
  return { playback, events };
}

const bytesAsked = (ranges: [number, number][] = []) => ranges.reduce((sum, [a, b]) => sum + b - a + 1, 0);

describe("RecordingPlayback", () => {
  it("opens a 3-hour recording by reading its head only, and starts the sound from a short read", async () => {
    const served = serveRecordings({ long: 3 * HOUR });
    const { playback, events } = opened("long");
    await run(50);
    expect(playback.duration).toBe(3 * HOUR);
    expect(served.asked.get("long")).toEqual([[0, RECORDING_HEAD_BYTES - 1]]);

    playback.play();
    expect(events).toContain("play");
    // Between Play and the first sound the playback says it is waiting and the time stands still.
    expect(playback.waiting).toBe(true);
    expect(events.at(-1)).toBe("waiting");
    await run(100);
    expect(events.at(-1)).not.toBe("waiting");
    expect(events).toContain("playing");
    const context = FakeAudioContext.made[0];
    expect(context.state).toBe("running");
    const [first] = context.started;
    expect(first.first).toBe(sampleAt(0));
    expect(first.frames).toBe(FAKE_RATE / 2);
    await run(2000);
    expect(playback.currentTime).toBeGreaterThan(1.5);
    expect(playback.currentTime).toBeLessThan(2.5);
    // Read ahead by seconds, not the file: 2 s played, well under a megabyte read.
    expect(bytesAsked(served.asked.get("long"))).toBeLessThan(16 * FAKE_RATE * 2 + RECORDING_HEAD_BYTES);
  });

  it("seeks near the end of a long recording: reads from there, plays the buffers back to back, and ends", async () => {
    const served = serveRecordings({ long: 3 * HOUR });
    const { playback, events } = opened("long");
    await run(50);
    playback.play();
    await run(100);
    const target = 3 * HOUR - 3;
    playback.currentTime = target;
    await run(100);
    const asked = served.asked.get("long")!;
    const frame = target * FAKE_RATE;
    expect(asked).toContainEqual([44 + frame * 2, 44 + frame * 2 + FAKE_RATE - 1]);
    const context = FakeAudioContext.made[0];
    // What played before the seek was stopped; the new sound starts at its own sample.
    expect(context.started.filter((s) => !s.stopped).map((s) => s.first)).toEqual([sampleAt(frame), sampleAt(frame + FAKE_RATE / 2)]);
    const live = context.started.filter((s) => !s.stopped);
    expect(live[1].at).toBeCloseTo(live[0].at + 0.5, 6);
    expect(playback.currentTime).toBeGreaterThanOrEqual(target);
    await run(3500);
    expect(events.slice(-2)).toEqual(["pause", "ended"]);
    expect(playback.paused).toBe(true);
    expect(playback.currentTime).toBe(3 * HOUR);
    expect(context.state).toBe("suspended");
  });

  it("plays faster at a higher rate and restarts from the end when played after ending", async () => {
    serveRecordings({ short: 4 });
    const { playback, events } = opened("short");
    await run(50);
    playback.playbackRate = 2;
    playback.play();
    await run(1000);
    expect(playback.currentTime).toBeGreaterThan(1.5);
    await run(1500);
    expect(events.at(-1)).toBe("ended");
    playback.play();
    await run(100);
    expect(playback.currentTime).toBeLessThan(1);
    playback.pause();
    const at = playback.currentTime;
    await run(500);
    expect(playback.currentTime).toBe(at);
  });

  it("reports a recording it cannot read as an error", async () => {
    serveRecordings({});
    const { playback, events } = opened("gone");
    await run(50);
    expect(events).toEqual(["error"]);
    expect(playback.error?.message).toMatch(/404/);
  });

  it("stops the sound and lets go of its context when closed", async () => {
    serveRecordings({ a: 60 });
    const { playback } = opened("a");
    await run(50);
    playback.play();
    await run(200);
    playback.close();
    const context = FakeAudioContext.made[0];
    expect(context.state).toBe("closed");
    expect(context.started.every((s) => s.stopped)).toBe(true);
  });
});

describe("parseWavLayout", () => {
  const head = (bytes: Uint8Array) => bytes.slice().buffer;

  it.each([
    ["a finished file", 32000, 44 + 32000, 16000],
    ["a header never finished (size 0)", 0, 44 + 32000, 16000],
    ["a header never finished (size 0xFFFFFFFF)", 0xffffffff, 44 + 32000, 16000],
    ["a file cut short of its header's size", 32000, 44 + 1001, 500],
  ])("counts the frames of %s", (_, declared, fileSize, frames) => {
    const layout = parseWavLayout(head(wavHead(0, declared)), fileSize);
    expect(layout).toMatchObject({ sampleRate: 16000, channels: 1, bytesPerSample: 2, dataOffset: 44, frames });
  });

  it("finds the samples after other chunks, and refuses what is not PCM WAV", () => {
    const plain = wavHead(100);
    const list = new Uint8Array([..."LIST"].map((c) => c.charCodeAt(0)).concat([3, 0, 0, 0, 1, 2, 3, 0]));
    const withList = new Uint8Array([...plain.slice(0, 36), ...list, ...plain.slice(36)]);
    expect(parseWavLayout(head(withList), withList.length + 100)).toMatchObject({ dataOffset: 44 + list.length, frames: 50 });
    const compressed = plain.slice();
    compressed[20] = 0x55; // MPEG
    expect(() => parseWavLayout(head(compressed), 144)).toThrow(/unsupported/);
    expect(() => parseWavLayout(new TextEncoder().encode("ID3\u0004 not a wave file").buffer, 100)).toThrow(/not a WAV/);
  });
});
