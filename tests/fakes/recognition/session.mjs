// One recognition session on one WebSocket connection: the start message (key, audio format),
// binary audio frames, the empty end-of-audio frame, and the record tests read back.
import { verifyKey } from "./keys.mjs";
import { LiveRecogniser } from "./live.mjs";
import { ScriptedRecogniser } from "./scripted.mjs";

const BYTES_PER_MS = 32; // 16,000 samples a second, 2 bytes each, one channel
const START_KEYS = ["api_key", "model", "audio_format", "sample_rate", "num_channels"];

/** What a test can read back about one session (the key itself is never kept). */
function newRecord(id) {
  return {
    id,
    connectedAt: new Date().toISOString(),
    start: null, // the start message with api_key replaced by "<redacted>"
    startKeys: [], // key order of the start message
    keyOrganizationId: null,
    rejected: null, // why the start message was refused
    audio: { frames: 0, bytes: 0, ms: 0, peak: 0, rms: 0, nonZeroSamples: 0, framesBeforeStart: 0 },
    textFramesAfterStart: 0,
    finalizeReceived: false,
    messagesSent: 0,
    finishedSent: false,
    closedBy: null, // "server" | "client" | "drop"
    closeCode: null,
    error: null, // the error this stand-in reported
    protocolError: null, // a WebSocket protocol violation by the client
  };
}

export class RecognitionSession {
  record;
  #conn;
  #options;
  #recogniser = null;
  #state = "awaiting-start"; // → "streaming" → "finalizing" → "ended"
  #sumSquares = 0;
  #samples = 0;
  #timers = new Set();

  /**
   * options: {mode: "scripted" | "live", secret, acceptAnyKey, usedKeys (Map), takeScript(),
   * recogniserCommand, onSend(sessionId, message) called as each message has been handed to the
   * connection}
   */
  constructor(conn, id, options) {
    this.record = newRecord(id);
    this.#conn = conn;
    this.#options = options;
    conn.on("text", (text) => this.#text(text));
    conn.on("binary", (bytes) => this.#binary(bytes));
    conn.on("close", ({ code }) => this.#closed(code));
    conn.on("protocolError", (error) => (this.record.protocolError = error.message));
  }

  // ---- used by the recognisers -------------------------------------------------------------

  send(message) {
    if (this.#state === "ended" || !this.#conn.isOpen) return;
    if (this.#script?.nonJsonFrames) this.#conn.sendText("{not json");
    this.#conn.sendText(JSON.stringify(message));
    this.record.messagesSent++;
    this.#options.onSend?.(this.record.id, message);
  }

  finished() {
    this.record.finishedSent = true;
    this.#end("server", 1000);
  }

  closeWithoutFinished() {
    this.#end("server", 1000);
  }

  fail(code, message) {
    this.record.error = { code, message };
    this.send({ tokens: [], total_audio_proc_ms: Math.floor(this.record.audio.bytes / BYTES_PER_MS), error_code: code, error_message: message });
    this.#end("server", 1000);
  }

  drop() {
    this.record.closedBy = "drop";
    this.#state = "ended";
    this.#conn.terminate();
  }

  delay(ms) {
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        this.#timers.delete(timer);
        resolve();
      }, ms);
      this.#timers.add(timer);
    });
  }

  // ---- protocol ----------------------------------------------------------------------------

  #script = null;

  #reject(code, reason) {
    this.record.rejected = reason;
    this.#conn.sendText(JSON.stringify({ tokens: [], total_audio_proc_ms: 0, error_code: code, error_message: reason }));
    this.record.messagesSent++;
    this.#end("server", 1000);
  }

  #text(text) {
    if (this.#state === "awaiting-start") return this.#startMessage(text);
    if (this.#state !== "streaming") return;
    if (text === "") {
      this.record.finalizeReceived = true;
      this.#state = "finalizing";
      void this.#recogniser.finalize(this.record.audio.ms);
      return;
    }
    this.record.textFramesAfterStart++;
  }

  #startMessage(text) {
    let start;
    try {
      start = JSON.parse(text);
    } catch {
      return this.#reject(400, "Start message is not JSON");
    }
    if (!start || typeof start !== "object" || Array.isArray(start)) return this.#reject(400, "Start message is not a JSON object");
    this.record.startKeys = Object.keys(start);
    this.record.start = { ...start, api_key: start.api_key === undefined ? undefined : "<redacted>" };
    const missing = START_KEYS.filter((k) => !(k in start));
    if (missing.length) return this.#reject(400, `Start message lacks ${missing.join(", ")}`);

    const key = this.#options.acceptAnyKey ? { ok: true, organizationId: null } : verifyKey(start.api_key, { secret: this.#options.secret, used: this.#options.usedKeys });
    if (!key.ok) return this.#reject(401, `Invalid API key: ${key.reason}`);
    this.record.keyOrganizationId = key.organizationId;

    if (start.audio_format !== "pcm_s16le") return this.#reject(400, `Unsupported audio format: ${start.audio_format}`);
    if (start.sample_rate !== 16000) return this.#reject(400, `Unsupported sample rate: ${start.sample_rate}`);
    if (start.num_channels !== 1) return this.#reject(400, `Unsupported number of channels: ${start.num_channels}`);

    this.#state = "streaming";
    if (this.#options.mode === "live") {
      this.#recogniser = new LiveRecogniser(start, this, this.#options.recogniserCommand);
    } else {
      this.#script = this.#options.takeScript();
      this.record.script = this.#script;
      this.#recogniser = new ScriptedRecogniser(this.#script, start, this);
    }
    this.#recogniser.started();
  }

  #binary(bytes) {
    const audio = this.record.audio;
    if (this.#state === "awaiting-start") {
      audio.framesBeforeStart++;
      return this.#reject(400, "Audio before the start message");
    }
    if (this.#state !== "streaming") return;
    audio.frames++;
    audio.bytes += bytes.length;
    audio.ms = Math.floor(audio.bytes / BYTES_PER_MS);
    for (let i = 0; i + 1 < bytes.length; i += 2) {
      const s = bytes.readInt16LE(i);
      if (s !== 0) audio.nonZeroSamples++;
      const a = Math.abs(s);
      if (a > audio.peak) audio.peak = a;
      this.#sumSquares += s * s;
      this.#samples++;
    }
    audio.rms = this.#samples ? Math.round(Math.sqrt(this.#sumSquares / this.#samples)) : 0;
    this.#recogniser.audio(audio.ms, bytes);
  }

  #end(by, code) {
    if (this.#state === "ended") return;
    this.#state = "ended";
    this.record.closedBy ??= by;
    this.#conn.close(code);
  }

  #closed(code) {
    this.record.closeCode = code;
    this.record.closedBy ??= "client";
    this.#state = "ended";
    for (const timer of this.#timers) clearTimeout(timer);
    this.#timers.clear();
    this.#recogniser?.stop();
  }
}
