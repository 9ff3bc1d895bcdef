// Helpers of the stand-in's own tests: a WebSocket client that collects what the service says.
// Node 20 offers the page-style WebSocket behind --experimental-websocket.
import { setTimeout as delay } from "node:timers/promises";

export const WAIT_MS = 10_000;

/** Polls `check` until it answers something truthy; fails loudly after `timeoutMs`. */
export async function waitFor(check, what, timeoutMs = WAIT_MS) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await delay(10);
  }
}

export function connect(url) {
  if (typeof WebSocket !== "function") throw new Error("run with node --experimental-websocket");
  const ws = new WebSocket(url);
  ws.binaryType = "arraybuffer";
  const client = { ws, frames: [], messages: [], close: null };
  ws.addEventListener("message", (e) => {
    client.frames.push(e.data);
    try {
      client.messages.push(JSON.parse(e.data));
    } catch {
      /* non-JSON frames stay in `frames` only */
    }
  });
  ws.addEventListener("close", (e) => (client.close = { code: e.code, wasClean: e.wasClean }));
  client.opened = new Promise((resolve, reject) => {
    ws.addEventListener("open", resolve, { once: true });
    ws.addEventListener("error", () => reject(new Error("connection failed")), { once: true });
  });
  client.closed = () => waitFor(() => client.close, "the connection to close");
  client.waitMessage = (predicate, what) => waitFor(() => client.messages.find(predicate), what);
  return client;
}

export function startMessage(apiKey, extra = {}) {
  return {
    api_key: apiKey,
    model: "stt-rt-v4",
    audio_format: "pcm_s16le",
    sample_rate: 16000,
    num_channels: 1,
    language_hints: [],
    enable_speaker_diarization: true,
    enable_language_identification: true,
    enable_endpoint_detection: false,
    ...extra,
  };
}

/** `ms` milliseconds of a 440 Hz tone, 16 kHz mono 16-bit little endian. */
export function tone(ms, amplitude = 8000) {
  const samples = Math.round(ms * 16);
  const bytes = Buffer.alloc(samples * 2);
  for (let i = 0; i < samples; i++) bytes.writeInt16LE(Math.round(amplitude * Math.sin((2 * Math.PI * 440 * i) / 16000)), i * 2);
  return bytes;
}

export const silence = (ms) => Buffer.alloc(Math.round(ms * 16) * 2);

/** Sends audio in 100 ms frames (the size the native side emits). */
export function sendAudio(client, bytes) {
  for (let off = 0; off < bytes.length; off += 3200) client.ws.send(bytes.subarray(off, off + 3200));
}

export const joined = (messages) =>
  messages
    .flatMap((m) => m.tokens ?? [])
    .filter((t) => t.is_final && t.text !== "<fin>")
    .map((t) => t.text)
    .join("");
