// Final transcripts of uploaded audio: the presigned upload, the triggers that start an
// asynchronous transcription of the uploaded object, and the long poll that waits for it. By
// default the audio is recognised with PocketSphinx (as the recognition stand-in's live mode), so
// tests read real words of what was spoken; `transcriptionMode: "scripted"` makes the transcript
// from `scriptedTranscript` instead. Knobs in the config: `presignStatus`, `storageStatus`
// (storage.mjs), `triggerStatus`, `transcriptionFails`, `waitTimeoutMs` (how long a wait is held
// before answering 408).
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { parseWordLine } from "../recognition/live.mjs";
import { json, ok } from "./http.mjs";

const RECOGNISER = "pocketsphinx_continuous";

/** Tokens of a text, as the recogniser would give them (words after the first begin with a blank). */
export function scriptedTokens(text, { speaker = "1", language = "en", msPerWord = 300 } = {}) {
  return String(text)
    .split(/\s+/)
    .filter(Boolean)
    .map((word, i) => ({ text: i ? ` ${word}` : word, start_ms: i * msPerWord, end_ms: (i + 1) * msPerWord - 10, is_final: true, speaker, language }));
}

/**
 * Recognises a stored audio file: sox turns any format it reads into 16 kHz mono PCM, which
 * PocketSphinx segments into utterances with word times. Resolves the tokens. sox runs with
 * repeatable dither (-R): its default random dither gave other words from run to run for the
 * same audio.
 */
export function recogniseFile(path) {
  return new Promise((resolve, reject) => {
    // The recogniser opens its input by name; a pipe from sox gives it one.
    const script = 'set -o pipefail 2>/dev/null; sox -R -q "$1" -t raw -r 16000 -c 1 -b 16 -e signed-integer - | "$0" -infile /dev/stdin -logfn /dev/null -time yes';
    const child = spawn("bash", ["-c", script, RECOGNISER, path], { stdio: ["ignore", "pipe", "ignore"] });
    const tokens = [];
    createInterface({ input: child.stdout }).on("line", (line) => {
      const t = parseWordLine(line);
      if (t) tokens.push({ text: tokens.length ? ` ${t.word}` : t.word, start_ms: t.start_ms, end_ms: t.end_ms, is_final: true, speaker: "1", language: "en" });
    });
    child.on("error", reject);
    child.on("close", (code) => (code === 0 ? resolve(tokens) : reject(new Error(`recogniser ended with code ${code}`))));
  });
}

/** The storage and the running transcriptions of one back-end stand-in. */
export class TranscriptionJobs {
  /** @param {import("./storage.mjs").ObjectStorage} storage */
  constructor(storage) {
    this.storage = storage;
    /** transcription id → the running job's promise */
    this.running = new Map();
    /** transcription id → callbacks of waits held open */
    this.waiters = new Map();
  }

  /** Settles once every started transcription has finished (for tests). */
  idle() {
    return Promise.all([...this.running.values()]);
  }

  #finish(t, status, tokens) {
    t.async_transcription_status = status;
    if (tokens) t.tokens = tokens;
    for (const wake of this.waiters.get(t.id) ?? []) wake();
    this.waiters.delete(t.id);
  }

  start(t, objectKey, config) {
    const object = this.storage.get(objectKey);
    const job = (async () => {
      try {
        if (config.transcriptionFails) throw new Error("transcription failed by knob");
        const tokens = config.transcriptionMode === "scripted" ? scriptedTokens(config.scriptedTranscript ?? "Hello world.") : await recogniseFile(object.path);
        this.#finish(t, "completed", tokens);
      } catch (error) {
        t.async_transcription_error = String(error.message ?? error);
        this.#finish(t, "failed");
      } finally {
        this.running.delete(t.id);
      }
    })();
    this.running.set(t.id, job);
  }

}

/** The routes, for api.mjs; `withTranscription` finds the transcription the user may see. */
export function transcriptionJobRoutes(withTranscription) {
  const trigger = (redo) =>
    withTranscription((t, { body, config, jobs }) => {
      if (config.triggerStatus) return json(config.triggerStatus, { detail: "trigger refused by knob" });
      const key = body?.object_key;
      if (typeof key !== "string" || !key.startsWith(`transcriptions/${t.id}/`) || !jobs.storage.get(key)) return json(400, { detail: "object_key names no uploaded object of this transcription" });
      if (!redo && t.async_transcription_status !== "not_started") return json(409, { detail: "transcription already started" });
      if (body.params !== undefined && (typeof body.params !== "object" || body.params === null)) return json(400, { detail: "params must be an object" });
      t.object_key = key;
      if (typeof body.duration_ms === "number" && body.duration_ms > 0) t.recording_duration_ms = body.duration_ms;
      if (body.params && Object.keys(body.params).length) t.parameters = body.params;
      t.async_transcription_status = "pending";
      jobs.start(t, key, config);
      return ok({ status: "pending" });
    });
  return [
    {
      origin: "regional",
      method: "GET",
      path: "/api/v1/transcriptions/:id/presigned-upload",
      auth: true,
      handle: withTranscription((t, { config, origins, jobs }) => (config.presignStatus ? json(config.presignStatus, { detail: "presign refused by knob" }) : ok(jobs.storage.presign(origins.regional, t.id)))),
    },
    { origin: "regional", method: "POST", path: "/api/v1/transcriptions/:id/async-transcription-bucket", auth: true, handle: trigger(false) },
    { origin: "regional", method: "POST", path: "/api/v1/transcriptions/:id/redo-async-transcription-bucket", auth: true, handle: trigger(true) },
    {
      origin: "regional",
      method: "POST",
      path: "/api/v1/transcriptions/:id/wait-for-async-transcription",
      auth: true,
      // A long poll: held until the transcription ends or the time is up (then 408).
      handle: withTranscription((t, { config, jobs }) => {
        const answer = () =>
          t.async_transcription_status === "completed"
            ? ok({ status: "completed" })
            : t.async_transcription_status === "failed"
              ? json(500, { detail: t.async_transcription_error ?? "transcription failed" })
              : json(408, { detail: "Not finished yet." });
        if (t.async_transcription_status !== "pending") return answer();
        return new Promise((resolve) => {
          const timer = setTimeout(() => resolve(answer()), config.waitTimeoutMs ?? 2000);
          const list = jobs.waiters.get(t.id) ?? [];
          list.push(() => {
            clearTimeout(timer);
            resolve(answer());
          });
          jobs.waiters.set(t.id, list);
        });
      }),
    },
  ];
}
