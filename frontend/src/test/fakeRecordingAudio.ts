// Stand-ins for the two things the player's playback meets outside the page's script: the
// "stream" scheme (a WAV file of any length, its bytes made up on demand so that hours cost no
// memory; ranged answers of at most the scheme's part size) and Web Audio (a context whose clock
// the test moves, and buffer sources that record when they were started).
import { vi } from "vitest";
import { RECORDING_PART_BYTES } from "../platform/recordings";

export const FAKE_RATE = 16000;

/** The 44-byte header of a 16 kHz mono 16-bit WAV whose samples take `dataBytes` (`declared` when given). */
export function wavHead(dataBytes: number, declared = dataBytes): Uint8Array {
  const head = new DataView(new ArrayBuffer(44));
  const text = (at: number, s: string) => [...s].forEach((c, i) => head.setUint8(at + i, c.charCodeAt(0)));
  text(0, "RIFF");
  head.setUint32(4, Math.min(36 + declared, 0xffffffff), true);
  text(8, "WAVE");
  text(12, "fmt ");
  head.setUint32(16, 16, true);
  head.setUint16(20, 1, true);
  head.setUint16(22, 1, true);
  head.setUint32(24, FAKE_RATE, true);
  head.setUint32(28, FAKE_RATE * 2, true);
  head.setUint16(32, 2, true);
  head.setUint16(34, 16, true);
  text(36, "data");
  head.setUint32(40, declared, true);
  return new Uint8Array(head.buffer);
}

/** Sample value of frame `i` in every served file: a ramp, so that a read shows where it came from. */
export const sampleAt = (frame: number) => (frame % 30000) - 15000;

export interface ServedRecording {
  /** The ranges asked for, as [first, last] byte offsets, per recording id. */
  asked: Map<string, [number, number][]>;
  /** Bytes answered in all. */
  bytes: () => number;
}

/** Serves recordings of the given lengths (seconds) through a faked fetch of "stream://localhost/<id>". */
export function serveRecordings(lengths: Record<string, number>, { declared }: { declared?: number } = {}): ServedRecording {
  const asked = new Map<string, [number, number][]>();
  let answered = 0;
  vi.spyOn(globalThis, "fetch").mockImplementation(async (input, init) => {
    const id = decodeURIComponent(String(input).replace("stream://localhost/", ""));
    const seconds = lengths[id];
    if (seconds === undefined) return new Response("Not Found", { status: 404 });
    const dataBytes = Math.round(seconds * FAKE_RATE) * 2;
    const size = 44 + dataBytes;
    const range = new Headers(init?.headers).get("Range");
    if (!range) throw new Error("the player asked for a whole recording");
    const [first, last] = range.slice("bytes=".length).split("-").map(Number);
    asked.set(id, [...(asked.get(id) ?? []), [first, last]]);
    if (first >= size) return new Response(null, { status: 416, headers: { "Content-Range": `bytes */${size}` } });
    const end = Math.min(last, size - 1, first + RECORDING_PART_BYTES - 1);
    const body = new Uint8Array(end - first + 1);
    const head = wavHead(dataBytes, declared ?? dataBytes);
    for (let at = first; at <= end; at++) {
      if (at < 44) body[at - first] = head[at];
      else {
        const value = sampleAt(Math.floor((at - 44) / 2)) & 0xffff;
        body[at - first] = (at - 44) % 2 === 0 ? value & 0xff : value >> 8;
      }
    }
    answered += body.length;
    return new Response(body, { status: 206, headers: { "Content-Type": "audio/wav", "Content-Range": `bytes ${first}-${end}/${size}` } });
  });
  return { asked, bytes: () => answered };
}

export interface StartedSource {
  at: number;
  /** First sample of the buffer, and its length in frames. */
  first: number;
  frames: number;
  stopped: boolean;
}

/** A Web Audio context whose clock moves only when the test says; installed as AudioContext. */
export class FakeAudioContext {
  static made: FakeAudioContext[] = [];
  currentTime = 0;
  sampleRate = 48000;
  state: "suspended" | "running" | "closed" = "suspended";
  started: StartedSource[] = [];
  destination = {};

  constructor() {
    FakeAudioContext.made.push(this);
  }
  resume() {
    this.state = "running";
    return Promise.resolve();
  }
  suspend() {
    this.state = "suspended";
    return Promise.resolve();
  }
  close() {
    this.state = "closed";
    return Promise.resolve();
  }
  createGain() {
    return { gain: { value: 1 }, connect: () => {}, disconnect: () => {} };
  }
  createAnalyser() {
    return { fftSize: 0, smoothingTimeConstant: 0, frequencyBinCount: 512, context: this, connect: () => {}, disconnect: () => {}, getFloatFrequencyData: (a: Float32Array) => a.fill(-40) };
  }
  createBuffer(channels: number, frames: number, sampleRate: number) {
    const data = Array.from({ length: channels }, () => new Float32Array(frames));
    return { length: frames, sampleRate, numberOfChannels: channels, duration: frames / sampleRate, copyToChannel: (s: Float32Array, c: number) => data[c].set(s), getChannelData: (c: number) => data[c] };
  }
  createBufferSource() {
    let record: StartedSource | null = null;
    const node = {
      buffer: null as null | { length: number; getChannelData: (c: number) => Float32Array },
      playbackRate: { value: 1 },
      onended: null as null | (() => void),
      connect: () => {},
      disconnect: () => {},
      start: (at: number) => {
        const first = Math.round(node.buffer!.getChannelData(0)[0] * 32768);
        record = { at, first, frames: node.buffer!.length, stopped: false };
        this.started.push(record);
      },
      stop: () => {
        if (record) record.stopped = true;
      },
    };
    return node;
  }
  /** Moves the clock on by `seconds`. */
  advance(seconds: number) {
    if (this.state === "running") this.currentTime += seconds;
  }
}

export function installFakeAudioContext() {
  FakeAudioContext.made = [];
  vi.stubGlobal("AudioContext", FakeAudioContext);
}
