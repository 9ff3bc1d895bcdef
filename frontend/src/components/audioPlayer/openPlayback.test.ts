import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../platform/fakeBridge";
import { RECORDING_PART_BYTES } from "../../platform/recordings";
import { installFakeAudioContext, serveRecordings } from "../../test/fakeRecordingAudio";
import { ElementPlayback } from "./elementPlayback";
import { openPlayback } from "./openPlayback";
import { RecordingPlayback } from "./recordingPlayback";

// An OGG file's bytes as the scheme serves them: its capture pattern, then filler, in parts.
function serveOgg(id: string, size: number) {
  const file = new Uint8Array(size).map((_, i) => i % 251);
  file.set([0x4f, 0x67, 0x67, 0x53], 0);
  vi.spyOn(globalThis, "fetch").mockImplementation(async (input, init) => {
    if (String(input) !== `stream://localhost/${id}`) return new Response("Not Found", { status: 404 });
    const [first, last] = new Headers(init?.headers).get("Range")!.slice("bytes=".length).split("-").map(Number);
    const end = Math.min(last, size - 1, first + RECORDING_PART_BYTES - 1);
    return new Response(file.slice(first, end + 1), { status: 206, headers: { "Content-Type": "audio/ogg", "Content-Range": `bytes ${first}-${end}/${size}` } });
  });
  return file;
}

let bridge: FakeBridge;
let blobs: Blob[];

beforeEach(() => {
  bridge = installFakeBridge();
  installFakeAudioContext();
  blobs = [];
  URL.createObjectURL = vi.fn((blob: Blob) => {
    blobs.push(blob);
    return `blob:recording-${blobs.length}`;
  });
  URL.revokeObjectURL = vi.fn();
  // The element "decodes" the Blob at once, and its metadata says 5 s, more than the file holds.
  vi.spyOn(HTMLMediaElement.prototype, "load").mockImplementation(function (this: HTMLMediaElement) {
    queueMicrotask(() => this.dispatchEvent(new Event("loadedmetadata")));
  });
  vi.spyOn(HTMLMediaElement.prototype, "duration", "get").mockReturnValue(5);
  vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
  removeFakeBridge();
});

const bytesOf = (blob: Blob) =>
  new Promise<ArrayBuffer>((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as ArrayBuffer);
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(blob);
  });
const once = (target: EventTarget, type: string) => new Promise<void>((resolve) => target.addEventListener(type, () => resolve(), { once: true }));

describe("openPlayback", () => {
  it("plays a compressed file whole through an element, its duration the decoded audio's from the native side", async () => {
    const file = serveOgg("picked", 2 * RECORDING_PART_BYTES + 777);
    bridge.answer("get_audio_duration", ({ filePath }: { filePath: string }) => (filePath === "/recordings/picked.ogg" ? 3660 : Promise.reject(new Error("wrong file"))));

    const playback = await openPlayback("picked", "/recordings/picked.ogg");
    expect(playback).toBeInstanceOf(ElementPlayback);
    expect(playback.duration).toBeNaN();
    await once(playback, "loadedmetadata");

    expect(playback.duration).toBeCloseTo(3.66, 5);
    expect(blobs).toHaveLength(1);
    expect(blobs[0].type).toBe("audio/ogg");
    // Whole and in order: the bytes around each part's seam are the file's.
    expect(blobs[0].size).toBe(file.length);
    for (const at of [0, RECORDING_PART_BYTES - 4, 2 * RECORDING_PART_BYTES - 4, file.length - 8]) {
      expect(new Uint8Array(await bytesOf(blobs[0].slice(at, at + 8)))).toEqual(file.slice(at, at + 8));
    }
    playback.close();
    expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:recording-1");
  });

  it("falls back to the element's duration when the native side cannot tell", async () => {
    serveOgg("odd", 1000);
    bridge.reject("get_audio_duration", "Unsupported audio format: xyz");
    const playback = await openPlayback("odd", "/recordings/odd.xyz");
    await once(playback, "loadedmetadata");
    expect(playback.duration).toBe(5);
    playback.close();
  });

  it("reads a WAV file by ranges, from the one head read", async () => {
    const served = serveRecordings({ long: 3600 });
    const playback = await openPlayback("long", "/recordings/long.wav");
    expect(playback).toBeInstanceOf(RecordingPlayback);
    await vi.waitFor(() => expect(playback.duration).toBe(3600));
    expect(served.asked.get("long")).toHaveLength(1);
    expect(bridge.callsOf("get_audio_duration")).toEqual([]);
    playback.close();
  });
});
