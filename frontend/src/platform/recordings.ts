// Recordings served by the native "stream" scheme. WebKitGTK's media element cannot read a
// custom scheme (its player accepts only blob, data, file and http(s) sources), and a Blob of the
// whole file costs its size in memory (an hour of WAV is 115 MB) and its whole read before the
// first sound. So the player reads a WAV file's layout from its head and then only the ranges of
// samples it is about to play, and plays them through Web Audio. A compressed file (a picked
// OGG, MP3, M4A, FLAC…) is small for its length, so it is read whole into a Blob that a media
// element decodes.

/** The most the scheme serves in one ranged answer. */
export const RECORDING_PART_BYTES = 1_024_000;
/** Bytes read for the file's head: enough for the RIFF header and any chunks before the samples. */
export const RECORDING_HEAD_BYTES = 65_536;

/** "stream://localhost/<id>", the id percent-encoded as one URI component. */
export function recordingStreamUrl(id: string): string {
  return `stream://localhost/${encodeURIComponent(id)}`;
}

/** Where a recording's samples lie and how they are laid out (PCM or float WAV). */
export interface RecordingLayout {
  sampleRate: number;
  channels: number;
  /** Bytes per sample of one channel: 1, 2, 3 or 4. */
  bytesPerSample: number;
  float: boolean;
  /** Byte offset of the first sample frame in the file. */
  dataOffset: number;
  /** Whole sample frames in the file (a header left unfinished counts what the file holds). */
  frames: number;
}

/** First byte and total size of a ranged answer ("bytes 0-1023999/115200044"), or null. */
function rangeOf(response: Response): { first: number; size: number } | null {
  const match = /^bytes (\d+)-(\d+)\/(\d+)$/.exec(response.headers.get("Content-Range") ?? "");
  return match ? { first: Number(match[1]), size: Number(match[3]) } : null;
}

/** One ranged answer: its bytes, the file's total size and the file's media type. */
export interface RecordingPart {
  bytes: ArrayBuffer;
  size: number;
  type: string;
}

async function ranged(id: string, first: number, last: number, signal?: AbortSignal): Promise<RecordingPart> {
  const response = await globalThis.fetch(recordingStreamUrl(id), { signal, headers: { Range: `bytes=${first}-${last}` } });
  const range = response.status === 206 ? rangeOf(response) : null;
  if (!range) throw new Error(`recording ${id} answered ${response.status} for bytes ${first}-${last}`);
  if (range.first !== first) throw new Error(`recording ${id} answered another part than asked for`);
  return { bytes: await response.arrayBuffer(), size: range.size, type: response.headers.get("Content-Type") ?? "" };
}

/** The first bytes of a recording's file (at most RECORDING_HEAD_BYTES), its size and media type. */
export function readRecordingHead(id: string, signal?: AbortSignal): Promise<RecordingPart> {
  return ranged(id, 0, RECORDING_HEAD_BYTES - 1, signal);
}

/** Whether a file's first bytes are a WAV file's ("RIFF" … "WAVE"). */
export function isWavHead(head: ArrayBuffer): boolean {
  if (head.byteLength < 12) return false;
  const bytes = new Uint8Array(head);
  const tag = (at: number) => String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);
  return tag(0) === "RIFF" && tag(8) === "WAVE";
}

/**
 * The whole file as one Blob of the file's media type, read part by part after its already read
 * head (`head`, from readRecordingHead). For compressed recordings only: a WAV file is read by
 * ranges instead.
 */
export async function readRecordingBlob(id: string, head: RecordingPart, signal?: AbortSignal): Promise<Blob> {
  const parts: BlobPart[] = [head.bytes];
  let done = head.bytes.byteLength;
  while (done < head.size) {
    const { bytes } = await ranged(id, done, Math.min(head.size, done + RECORDING_PART_BYTES) - 1, signal);
    if (bytes.byteLength === 0) break;
    parts.push(bytes);
    done += bytes.byteLength;
  }
  return new Blob(parts, head.type ? { type: head.type } : undefined);
}

const WAVE_FORMAT_PCM = 1;
const WAVE_FORMAT_FLOAT = 3;
const WAVE_FORMAT_EXTENSIBLE = 0xfffe;

/** The layout of a WAV file from its first bytes and its total size; throws on anything else. */
export function parseWavLayout(head: ArrayBuffer, fileSize: number): RecordingLayout {
  const view = new DataView(head);
  const tag = (at: number) => String.fromCharCode(view.getUint8(at), view.getUint8(at + 1), view.getUint8(at + 2), view.getUint8(at + 3));
  if (head.byteLength < 12 || tag(0) !== "RIFF" || tag(8) !== "WAVE") throw new Error("not a WAV file");
  let format: Omit<RecordingLayout, "dataOffset" | "frames"> | null = null;
  let at = 12;
  while (at + 8 <= head.byteLength) {
    const id = tag(at);
    const size = view.getUint32(at + 4, true);
    const body = at + 8;
    if (id === "fmt ") {
      if (body + 16 > head.byteLength) break;
      let code = view.getUint16(body, true);
      if (code === WAVE_FORMAT_EXTENSIBLE && size >= 40 && body + 26 <= head.byteLength) code = view.getUint16(body + 24, true);
      const channels = view.getUint16(body + 2, true);
      const sampleRate = view.getUint32(body + 4, true);
      const bits = view.getUint16(body + 14, true);
      const float = code === WAVE_FORMAT_FLOAT && bits === 32;
      if (!(float || (code === WAVE_FORMAT_PCM && [8, 16, 24, 32].includes(bits))) || channels < 1 || sampleRate < 1) {
        throw new Error(`unsupported WAV format ${code} with ${bits} bits`);
      }
      format = { sampleRate, channels, bytesPerSample: bits / 8, float };
    } else if (id === "data") {
      if (!format) throw new Error("WAV samples before their format");
      const frameBytes = format.channels * format.bytesPerSample;
      // A writer stopped early leaves the size at 0 (or at its "unknown" value) or larger than
      // what was written: the file's own size tells the truth.
      const unfinished = size === 0 || size === 0xffffffff;
      const bytes = Math.max(0, unfinished ? fileSize - body : Math.min(size, fileSize - body));
      return { ...format, dataOffset: body, frames: Math.floor(bytes / frameBytes) };
    }
    at = body + size + (size % 2);
  }
  throw new Error("no WAV samples in the file's head");
}

/** Reads a recording's layout from the head of its file. */
export async function readRecordingLayout(id: string, signal?: AbortSignal): Promise<RecordingLayout> {
  const { bytes, size } = await readRecordingHead(id, signal);
  return parseWavLayout(bytes, size);
}

/**
 * Decodes `frames` interleaved sample frames of `bytes` into one float array per channel (in
 * -1..1), written into `channels` (the caller's, e.g. an audio buffer's own arrays).
 */
export function decodeFrames(bytes: ArrayBuffer, layout: RecordingLayout, frames: number, channels: Float32Array[]): void {
  const view = new DataView(bytes);
  const step = layout.channels * layout.bytesPerSample;
  channels.forEach((out, channel) => {
    let at = channel * layout.bytesPerSample;
    for (let i = 0; i < frames; i++, at += step) {
      switch (layout.bytesPerSample) {
        case 1:
          out[i] = (view.getUint8(at) - 128) / 128;
          break;
        case 2:
          out[i] = view.getInt16(at, true) / 32768;
          break;
        case 3:
          out[i] = ((view.getUint8(at) | (view.getUint8(at + 1) << 8) | (view.getInt8(at + 2) << 16)) >> 0) / 8388608;
          break;
        default:
          out[i] = layout.float ? view.getFloat32(at, true) : view.getInt32(at, true) / 2147483648;
      }
    }
  });
}

/**
 * The bytes of `count` sample frames from `firstFrame` on (fewer at the end of the file) and how
 * many whole frames they hold. Reads only those bytes, in as few answers as the scheme allows;
 * one answer's bytes are handed on as they came (no copy).
 */
export async function readRecordingFrames(id: string, layout: RecordingLayout, firstFrame: number, count: number, signal?: AbortSignal): Promise<{ bytes: ArrayBuffer; frames: number }> {
  const frameBytes = layout.channels * layout.bytesPerSample;
  const wanted = Math.max(0, Math.min(count, layout.frames - firstFrame));
  const total = wanted * frameBytes;
  const start = layout.dataOffset + firstFrame * frameBytes;
  if (total === 0) return { bytes: new ArrayBuffer(0), frames: 0 };
  if (total <= RECORDING_PART_BYTES) {
    const { bytes } = await ranged(id, start, start + total - 1, signal);
    return { bytes, frames: Math.floor(Math.min(bytes.byteLength, total) / frameBytes) };
  }
  const whole = new Uint8Array(total);
  let done = 0;
  while (done < total) {
    const length = Math.min(total - done, RECORDING_PART_BYTES);
    const { bytes } = await ranged(id, start + done, start + done + length - 1, signal);
    if (bytes.byteLength === 0) break;
    whole.set(new Uint8Array(bytes, 0, Math.min(bytes.byteLength, total - done)), done);
    done += bytes.byteLength;
  }
  return { bytes: whole.buffer, frames: Math.floor(Math.min(done, total) / frameBytes) };
}
