// The session engine against a fake speech client, scripted native commands and the store file
// of the fake shell, on fake timers.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { load } from "../../platform/store";
import { FakeShell } from "../../test/fakeShell";
import type { SttCallbacks } from "../stt/SttWebSocketService";
import { SttClientState, type SttToken } from "../stt/types";
import { LiveSessionController, Messages, RECORD_WRITE_INTERVAL_MS, type RecordingDeps, type SpeechClient } from "./LiveSessionController";
import { SESSION_FILE, SessionFile } from "./sessionFile";
import type { LiveSessionRecord, PendingUpload } from "./types";

class FakeSpeech implements SpeechClient {
  calls: string[] = [];
  sent: number[][] = [];
  callbacks: SttCallbacks = {};
  configs: unknown[] = [];
  init({ config, callbacks }: { config?: unknown; callbacks?: SttCallbacks }) {
    this.calls.push("init");
    this.configs.push(config);
    if (callbacks) this.callbacks = callbacks;
    return this;
  }
  async start() {
    this.calls.push("start");
  }
  stop() {
    this.calls.push("stop");
  }
  destroy() {
    this.calls.push("destroy");
  }
  sendAudio(bytes: Uint8Array | ArrayLike<number>) {
    this.sent.push(Array.from(bytes));
  }
  message(tokens: SttToken[], total_audio_proc_ms: number) {
    this.callbacks.onMessage?.({ tokens, total_audio_proc_ms });
  }
  count = (name: string) => this.calls.filter((c) => c === name).length;
}

const tok = (text: string, is_final = true): SttToken => ({ text, is_final, speaker: "1", language: "en" });

type Native = Record<string, (args: Record<string, unknown>) => unknown>;

function harness({ native = {}, userId = "u1", organizationId = "org-1", settings = {} as Record<string, unknown> } = {}) {
  const shell = new FakeShell();
  shell.signIn({ userId, organizationId });
  const speech = new FakeSpeech();
  const nativeCalls: Array<[string, Record<string, unknown>]> = [];
  // The recordings folder (ids with a file) and the native session, as the native side keeps them.
  const files = new Set<string>();
  let nativeSession: string | null = null;
  const pathOf = (id: string) => `/data/recordings/${id}.wav`;
  // The transcript journal, line by line, as the native side appends it.
  const journal: Array<{ sessionId: string; entries: unknown[]; durationMs: number }> = [];
  const handlers: Native = {
    append_live_tokens: (line) => {
      journal.push(structuredClone(line) as (typeof journal)[number]);
      return null;
    },
    read_live_tokens: ({ sessionId }) => {
      const lines = journal.filter((l) => l.sessionId === sessionId);
      return lines.length ? { entries: lines.flatMap((l) => l.entries), durationMs: lines.at(-1)!.durationMs } : null;
    },
    clear_live_tokens: () => {
      journal.length = 0;
      return null;
    },
    start_recording: ({ sessionId }) => {
      nativeSession = sessionId as string;
      return null;
    },
    pause_recording: () => null,
    resume_recording: () => null,
    stop_recording: ({ discard }) => {
      if (!nativeSession) throw "No recording in progress.";
      const id = nativeSession;
      nativeSession = null;
      if (discard) return "";
      files.add(id);
      return pathOf(id);
    },
    rename_recording: ({ path, name }) => {
      const id = String(path).split("/").pop()!.replace(/\.wav$/, "");
      if (!files.delete(id)) throw "No such file";
      files.add(name as string);
      return null;
    },
    get_recording: ({ id }) => (files.has(id as string) ? pathOf(id as string) : null),
    delete_recording: ({ id }) => files.delete(id as string) && null,
    upload_recording: ({ id }) => files.add(id as string) && null,
    get_audio_duration: () => 61_234.4,
    ...native,
  };
  const notified: string[] = [];
  const navigated: string[] = [];
  const events: string[] = [];
  const saved: unknown[] = [];
  const file = new SessionFile(() => load(SESSION_FILE));
  let nextId = 0;
  const deps: RecordingDeps = {
    invoke: async <T,>(command: string, args: Record<string, unknown> = {}) => {
      nativeCalls.push([command, args]);
      const handler = handlers[command];
      if (!handler) throw new Error(`unexpected command ${command}`);
      return (await handler(args)) as T;
    },
    speech,
    file,
    loadSettings: async () => ({ languageHints: ["en"], recordSystemAudio: true, disableMicInput: false, speakerDiarization: true, context: { terms: [], general: [], text: "" }, ...settings }) as never,
    selectedOrganizationId: () => organizationId,
    storedOrganizationId: async () => organizationId,
    userId: async () => userId,
    navigate: (path) => navigated.push(path),
    currentPath: () => "/",
    track: (name) => events.push(name),
    reportUserActive: () => undefined,
    saveTranscription: vi.fn(async (body) => {
      saved.push(body);
      events.push("save");
      return { transcription: { id: "T1" } };
    }),
    deleteTranscription: vi.fn(async () => events.push("delete")),
    logUsage: vi.fn(async () => events.push("logUsage")),
    findTranscriptions: vi.fn(async () => []),
    uploadToBucket: vi.fn(async ({ onProgress }) => {
      events.push("uploadToBucket");
      onProgress(50, 100);
      return "key-1";
    }),
    triggerAsyncTranscription: vi.fn(async () => {
      events.push("trigger");
    }),
    openAudioFile: async () => "/home/ana/Team sync.m4a",
    notifyError: (m) => notified.push(m),
    now: () => Date.now(),
    randomId: () => `S${++nextId}`,
  };
  const controller = new LiveSessionController(deps);
  const stored = () => Object.fromEntries(shell.file(SESSION_FILE).data) as { recordingState?: LiveSessionRecord; uploadState?: PendingUpload };
  // The recording's commands; the transcript journal's only when asked for by name.
  const commands = (name?: string) => nativeCalls.filter(([c]) => (name ? c === name : !c.endsWith("_live_tokens")));
  return { shell, speech, controller, deps, notified, navigated, events, saved, stored, commands, handlers, files, journal };
}

/** Lets queued store writes and awaited steps run. */
const settle = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
  await vi.advanceTimersByTimeAsync(0);
};

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-05T14:07:00Z"));
  for (const level of ["debug", "info", "warn", "error", "log"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => vi.useRealTimers());

describe("a running session", () => {
  it("sends audio only while recording, never while starting or paused", async () => {
    const h = harness();
    let release!: () => void;
    h.handlers.start_recording = () => new Promise((resolve) => (release = () => resolve(null)));
    const starting = h.controller.start("transcription");
    await settle();
    expect(h.controller.snapshot.recorderState).toBe("starting");
    h.controller.handleAudio([1, 2]);
    release();
    await starting;
    h.controller.handleAudio([3, 4]);
    h.controller.handleAudio(Uint8Array.of(7, 8));
    h.controller.handleAudio("not an array");
    await h.controller.pause();
    h.controller.handleAudio([5, 6]);
    expect(h.speech.sent).toEqual([
      [3, 4],
      [7, 8],
    ]);
  });

  it("reconnects once after connection errors within 2 s, and not while paused", async () => {
    const h = harness();
    await h.controller.start("transcription");
    const inits = h.speech.count("init");
    h.speech.callbacks.onError?.("websocket_error", "x");
    await vi.advanceTimersByTimeAsync(1000);
    h.speech.callbacks.onError?.("websocket_error", "y");
    await vi.advanceTimersByTimeAsync(1999);
    expect(h.speech.count("init")).toBe(inits);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(h.speech.count("init")).toBe(inits + 1);

    h.speech.callbacks.onError?.("api_error", "service said no");
    await h.controller.pause();
    h.speech.callbacks.onError?.("websocket_error", "z");
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.speech.count("init")).toBe(inits + 1);
  });

  it("keeps the session view unchanged while tokens stream in, and the transcript view while the state changes", async () => {
    const h = harness();
    await h.controller.start("transcription");
    const session = h.controller.session;
    const transcript = h.controller.transcript;
    h.speech.message([tok("Hi"), tok(" there", false)], 500);
    expect(h.controller.session).toBe(session);
    expect(h.controller.transcript).not.toBe(transcript);
    expect(h.controller.transcript.nonFinalTokens.map((t) => t.text)).toEqual([" there"]);
    const streamed = h.controller.transcript;
    h.controller.setIsUploading(true);
    expect(h.controller.session).not.toBe(session);
    expect(h.controller.session.isUploading).toBe(true);
    expect(h.controller.transcript).toBe(streamed);
  });

  it("tells no one of a message that changes nothing shown: the same tail again, or no finals and no tail twice", async () => {
    const h = harness();
    await h.controller.start("transcription");
    h.speech.message([tok("Hi"), tok(" there", false)], 500);
    const told = vi.fn();
    h.controller.subscribe(told);
    const shown = h.controller.transcript;
    h.speech.message([tok(" there", false)], 600);
    expect(h.controller.transcript).toBe(shown);
    expect(told).not.toHaveBeenCalled();
    // A changed tail, a final, a tail gone: each is told.
    h.speech.message([tok(" there!", false)], 700);
    expect(h.controller.transcript.nonFinalTokens.map((t) => t.text)).toEqual([" there!"]);
    h.speech.message([tok(" there!")], 800);
    expect(told).toHaveBeenCalledTimes(2);
    expect(h.controller.transcript.nonFinalTokens).toEqual([]);
    const settled = h.controller.transcript;
    h.speech.message([tok(" Bye")], 900);
    expect(told).toHaveBeenCalledTimes(3);
    expect(h.controller.transcript.nonFinalTokens).toBe(settled.nonFinalTokens);
    expect(h.controller.transcript.finalTokens.toArray().map((t) => ("text" in t ? t.text : "‖"))).toEqual(["Hi", " there!", " Bye"]);
  });

  it("settles the tail without a spacer when the network goes, and reconnects when it returns", async () => {
    const h = harness();
    await h.controller.start("transcription");
    h.speech.message([tok("Hi"), tok(" there", false)], 500);
    h.controller.setOnline(false);
    expect(h.controller.snapshot.finalTokens.toArray().map((t) => ("text" in t ? t.text : "‖"))).toEqual(["Hi", " there"]);
    const inits = h.speech.count("init");
    h.controller.setOnline(true);
    await settle();
    expect(h.speech.count("init")).toBe(inits + 1);
    expect(h.speech.count("start")).toBe(2);
  });

  it("never lets the duration go backwards across a resume, and saves and logs the whole of it", async () => {
    const h = harness();
    await h.controller.start("transcription");
    h.speech.message([tok("One")], 40_000);
    await h.controller.pause();
    await h.controller.resume();
    // The new connection counts from zero.
    h.speech.message([tok(" two")], 5_000);
    expect(h.controller.durationMs).toBe(45_000);
    h.speech.callbacks.onError?.("websocket_error", "drop");
    await vi.advanceTimersByTimeAsync(2000);
    await settle();
    h.speech.message([tok(" three")], 1_000);
    expect(h.controller.durationMs).toBe(46_000);
    // Silence comes without words: it counts all the same.
    h.speech.message([], 3_000);
    expect(h.controller.durationMs).toBe(48_000);
    // What is saved and logged is the recorded file's length, not the live counter.
    h.handlers.get_audio_duration = () => 48_210.6;
    await h.controller.stop();
    expect(h.commands("get_audio_duration")[0][1]).toEqual({ filePath: "/data/recordings/S1.wav" });
    expect(h.deps.logUsage).toHaveBeenCalledWith(expect.objectContaining({ duration_ms: 48_211, organization_id: "org-1" }));
    expect(h.saved[0]).toMatchObject({ duration_ms: 48_211 });
    expect(h.deps.triggerAsyncTranscription).toHaveBeenCalledWith(expect.objectContaining({ durationMs: 48_211 }));
  });
});

describe("native failures", () => {
  it("a refused start shows no recording: notified, speech ended, native session ended, record cleared, stopped", async () => {
    const h = harness({ native: { start_recording: () => Promise.reject("No default input device available") } });
    await h.controller.start("transcription");
    expect(h.controller.snapshot.recorderState).toBe("stopped");
    expect(h.notified).toEqual([Messages.startFailed]);
    expect(h.speech.calls.at(-1)).toBe("destroy");
    // A start refused half-way leaves the native session in progress: without this the next
    // start would be refused as well.
    expect(h.commands("stop_recording").map(([, args]) => args)).toEqual([{ discard: true }]);
    await settle();
    expect(h.stored().recordingState).toBeUndefined();
    expect(h.events).not.toContain("start_recording_session");
  });

  it("a refused pause keeps what was recorded: the session stops and is saved", async () => {
    const h = harness({ native: { pause_recording: () => Promise.reject("Recording is already paused.") } });
    await h.controller.start("transcription");
    await h.controller.pause();
    expect(h.notified).toEqual([Messages.pauseFailed]);
    expect(h.controller.snapshot.recorderState).toBe("stopped");
    expect(h.commands("stop_recording")).toEqual([["stop_recording", { discard: false }]]);
    expect(h.events).toContain("save");
  });
});

describe("the session record", () => {
  it("names the session and account, and a late token write cannot bring a saved session back", async () => {
    const h = harness();
    await h.controller.start("translation");
    await settle();
    expect(h.stored().recordingState).toMatchObject({ sessionId: "S1", isRecording: true, transcriptionType: "translation", userId: "u1", organizationId: "org-1" });
    // A token write queued right before the stop lands after the record went.
    h.speech.message([tok("late")], 100);
    const file = h.deps.file;
    const late = file.updateRecord("S1", { tokens: [tok("late")] });
    await h.controller.stop();
    await late;
    await file.updateRecord("S1", { durationMs: 9 });
    expect(h.stored().recordingState).toBeUndefined();
  });

  it("keeps the transcript in the journal: each entry written once, the last within the interval, the record left small", async () => {
    const h = harness();
    h.journal.push({ sessionId: "EARLIER", entries: [tok("stale")], durationMs: 1 });
    await h.controller.start("transcription");
    expect(h.journal).toEqual([]);
    const words = Array.from({ length: 40 }, (_, i) => ` w${i}`);
    for (const [i, word] of words.entries()) {
      // A message every 100 ms, each with one more final word and a tail.
      h.speech.message([tok(word), tok(" next", false)], (i + 1) * 100);
      await vi.advanceTimersByTimeAsync(100);
    }
    // No change after the last message: it is still written, within the interval.
    await vi.advanceTimersByTimeAsync(RECORD_WRITE_INTERVAL_MS);
    const written = h.journal.flatMap((l) => l.entries as SttToken[]).map((t) => t.text);
    expect(written).toEqual(words);
    expect(h.journal.length).toBeLessThanOrEqual(4000 / RECORD_WRITE_INTERVAL_MS + 2);
    expect(h.journal.at(-1)).toMatchObject({ sessionId: "S1", durationMs: 4000 });
    await settle();
    expect(h.stored().recordingState).toMatchObject({ tokens: [], durationMs: 0 });
    // The pause writes at once what it added; a kill now loses nothing.
    await h.controller.pause();
    const entries = h.journal.flatMap((l) => l.entries as Array<SttToken | { pause: true }>);
    expect(entries.slice(-3).map((e) => ("pause" in e ? "‖" : e.text))).toEqual([" next", " ", "‖"]);
    await h.controller.stop(true);
    expect(h.journal).toEqual([]);
  });

  it("a journal write that fails is sent again with the next one", async () => {
    let fail = true;
    const h = harness({ native: { append_live_tokens: () => (fail ? Promise.reject(new Error("No space left on device")) : null) } });
    await h.controller.start("transcription");
    h.speech.message([tok("One")], 100);
    await vi.advanceTimersByTimeAsync(RECORD_WRITE_INTERVAL_MS);
    fail = false;
    h.speech.message([tok(" two")], 200);
    await vi.advanceTimersByTimeAsync(RECORD_WRITE_INTERVAL_MS);
    expect(h.commands("append_live_tokens").at(-1)![1]).toMatchObject({ sessionId: "S1", entries: [tok("One"), tok(" two")] });
  });

  it("keeps the order of the save road and hands the session over to its upload before removing it", async () => {
    const h = harness();
    const seen: Array<[string, boolean, boolean]> = [];
    const original = h.handlers.rename_recording;
    h.handlers.rename_recording = (args) => {
      const s = h.stored();
      seen.push(["rename", Boolean(s.recordingState), Boolean(s.uploadState)]);
      return original(args);
    };
    await h.controller.start("transcription");
    h.speech.message([tok("Hello")], 1200);
    await h.controller.pause();
    await h.controller.stop();
    expect(seen).toEqual([["rename", false, true]]);
    expect(h.commands().map(([c]) => c)).toEqual(["start_recording", "pause_recording", "stop_recording", "get_audio_duration", "get_recording", "get_recording", "rename_recording", "get_recording"]);
    expect(h.commands("rename_recording")[0][1]).toEqual({ path: "/data/recordings/S1.wav", name: "T1" });
    expect([...h.files]).toEqual(["T1"]);
    expect(h.events.filter((e) => ["save", "uploadToBucket", "trigger"].includes(e))).toEqual(["save", "uploadToBucket", "trigger"]);
    expect(h.saved[0]).toMatchObject({ name: "Recording-2026-03-05-14-07", session_id: "S1", organization_id: "org-1", transcription_type: "transcription" });
    expect((h.saved[0] as { tokens: SttToken[] }).tokens.map((t) => t.text)).toEqual(["Hello", " "]);
    expect(h.navigated.at(-1)).toBe("/transcription/T1");
    expect(h.stored()).toEqual({});
    expect(h.controller.snapshot.recorderState).toBe("stopped");
  });

  it.each([
    { name: "is refused", error: "Bucket upload failed: request failed with status code 503: no", message: Messages.uploadRecordingFailed },
    { name: "stalls", error: "Bucket upload failed: Operation too slow. Less than 1 bytes/sec transferred the last 60 seconds", message: Messages.uploadTimedOut },
  ])("an upload that $name tells the user and leaves the record and its file, with no pending state", async ({ error, message }) => {
    const h = harness();
    h.deps.uploadToBucket = vi.fn(async () => Promise.reject(new Error(error)));
    await h.controller.start("transcription");
    await h.controller.stop();
    expect(h.notified).toEqual([message]);
    expect(h.stored()).toEqual({});
    expect([...h.files]).toEqual(["T1"]);
    expect(h.controller.snapshot).toMatchObject({ recorderState: "stopped", isUploading: false });
  });

  it.each([
    { name: "fails", answer: () => Promise.reject({ status: 500 }), message: Messages.saveFailed },
    { name: "never answers", answer: () => new Promise(() => {}), message: Messages.saveTimedOut },
  ])("when the save request $name the user is told and the session stays, paused, for another Save", async ({ answer, message }) => {
    const h = harness();
    const save = h.deps.saveTranscription;
    h.deps.saveTranscription = vi.fn(answer) as never;
    await h.controller.start("transcription");
    const stopping = h.controller.stop();
    await vi.advanceTimersByTimeAsync(30_000);
    await stopping;
    expect(h.notified).toEqual([message]);
    expect(h.controller.snapshot.recorderState).toBe("paused");
    // The session is not handed over before the save answers; the road says what is merged.
    expect(h.stored().recordingState).toMatchObject({ sessionId: "S1", isPaused: true });
    expect(h.stored().uploadState).toMatchObject({ step: "creating", filePath: "/data/recordings/S1.wav", sessionId: "S1", saveRequest: { session_id: "S1", duration_ms: 61_234 } });
    expect(h.stored().uploadState?.requestSentAt).toBeTruthy();

    // Save again: no second merge; the back end is asked for a record the lost answer made first.
    // It has none yet, but makes it late: that one is deleted once the save is done.
    h.deps.saveTranscription = save;
    const late = { id: "LATE", name: "Recording-2026-03-05-14-07", transcription_type: "transcription", async_transcription_status: "not_started", recording_duration_ms: 61_234 };
    h.deps.findTranscriptions = vi.fn().mockResolvedValueOnce([]).mockResolvedValue([late]);
    await h.controller.stop();
    expect(h.deps.deleteTranscription).toHaveBeenCalledWith("LATE");
    expect(h.commands("stop_recording")).toHaveLength(1);
    expect(h.deps.findTranscriptions).toHaveBeenCalledWith(expect.objectContaining({ organization_id: "org-1", search: "Recording-2026-03-05-14-07", transcription_type: "transcription" }));
    expect(h.events.filter((e) => ["save", "uploadToBucket", "trigger"].includes(e))).toEqual(["save", "uploadToBucket", "trigger"]);
    expect(h.controller.snapshot.recorderState).toBe("stopped");
    expect(h.stored()).toEqual({});
    expect([...h.files]).toEqual(["T1"]);
  });

  it("resumed after a failed save, the session records on under its id and the next Save keeps both parts, looking for the lost record with the first request", async () => {
    const h = harness();
    const save = h.deps.saveTranscription;
    h.deps.saveTranscription = vi.fn(() => new Promise(() => {})) as never;
    await h.controller.start("transcription");
    const stopping = h.controller.stop();
    await vi.advanceTimersByTimeAsync(30_000);
    await stopping;
    const first = h.stored().uploadState!.saveRequest!;
    await h.controller.resume();
    expect(h.controller.snapshot.recorderState).toBe("recording");
    // The native session ended with the merge: a new one under the same id, no resume command.
    expect(h.commands().map(([c]) => c).slice(-1)).toEqual(["start_recording"]);
    expect(h.commands("start_recording").at(-1)?.[1]).toMatchObject({ sessionId: "S1" });
    expect(h.stored().uploadState).toMatchObject({ step: "merging", lostRequest: first });
    expect(h.stored().uploadState?.filePath).toBeUndefined();
    vi.setSystemTime(new Date("2026-03-05T14:09:00Z"));
    h.deps.saveTranscription = save;
    await h.controller.stop();
    expect(h.commands("stop_recording")).toHaveLength(2);
    expect(h.deps.findTranscriptions).toHaveBeenCalledWith(expect.objectContaining({ search: first.name }));
    expect(h.saved.at(-1)).toMatchObject({ name: "Recording-2026-03-05-14-09", session_id: "S1" });
    expect(h.controller.snapshot.recorderState).toBe("stopped");
    expect(h.stored()).toEqual({});
  });

  it("a failed merge is told and keeps the session; the next Save merges it", async () => {
    const h = harness();
    const stop = h.handlers.stop_recording;
    h.handlers.stop_recording = () => Promise.reject("No space left on device");
    await h.controller.start("transcription");
    await h.controller.stop();
    expect(h.notified).toEqual([Messages.stopFailed("No space left on device")]);
    expect(h.controller.snapshot.recorderState).toBe("paused");
    expect(h.stored().recordingState).toMatchObject({ sessionId: "S1", isPaused: true });
    expect(h.stored().uploadState).toMatchObject({ step: "merging", sessionId: "S1" });
    h.handlers.stop_recording = stop;
    await h.controller.stop();
    expect(h.controller.snapshot.recorderState).toBe("stopped");
    expect(h.saved).toHaveLength(1);
    expect(h.stored()).toEqual({});
  });

  it("a write failure of the native recording is told at once and what was written is saved", async () => {
    const h = harness();
    await h.controller.start("transcription");
    await h.controller.handleRecordingError({ sessionId: "other", message: "No space left on device" });
    expect(h.notified).toEqual([]);
    await h.controller.handleRecordingError({ sessionId: "S1", message: "No space left on device" });
    expect(h.notified).toEqual([Messages.recordingStopped("No space left on device")]);
    expect(h.saved).toHaveLength(1);
    expect(h.navigated.at(-1)).toBe("/transcription/T1");
    expect(h.controller.snapshot.recorderState).toBe("stopped");
  });
});

describe("a save cut short by a kill", () => {
  const session = (extra: Partial<LiveSessionRecord> = {}): LiveSessionRecord => ({
    sessionId: "S1",
    isRecording: true,
    isPaused: true,
    transcriptionType: "transcription",
    tokens: [tok("Before")],
    durationMs: 4_000,
    startedAt: "2026-03-05T13:00:00.000Z",
    sessionContext: null,
    projectId: null,
    userId: "u1",
    organizationId: "org-1",
    ...extra,
  });
  const body = { organization_id: "org-1", name: "Recording-2026-03-05-14-06", tokens: [], parameters: {}, transcription_started_at: "x", transcription_finished_at: "y", transcription_type: "transcription" as const, duration_ms: 4_070, session_id: "S1" };

  it("after the save request went out: comes back paused without capturing, reuses the record it made and deletes any other", async () => {
    const h = harness();
    h.files.add("S1");
    const file = h.shell.file(SESSION_FILE).data;
    file.set("recordingState", session());
    file.set("uploadState", { step: "creating", source: "record", transcriptionType: "transcription", sessionId: "S1", filePath: "/data/recordings/S1.wav", saveRequest: body, requestSentAt: "2026-03-05T14:06:59.000Z", durationMs: 4_070, userId: "u1" });
    let backEnd = [
      { id: "NEW", name: body.name, transcription_type: "transcription", async_transcription_status: "not_started", recording_duration_ms: 4_070 },
      { id: "OTHER-MINUTE", name: "Recording-2026-03-05-14-05", transcription_type: "transcription", async_transcription_status: "not_started", recording_duration_ms: 4_070 },
      { id: "OLD", name: body.name, transcription_type: "transcription", async_transcription_status: "not_started", recording_duration_ms: 4_070 },
    ];
    h.deps.findTranscriptions = vi.fn(async () => backEnd);
    h.deps.deleteTranscription = vi.fn(async (id: string) => (backEnd = backEnd.filter((t) => t.id !== id)));
    h.deps.triggerAsyncTranscription = vi.fn(async ({ id }) => {
      backEnd = backEnd.map((t) => (t.id === id ? { ...t, async_transcription_status: "pending" } : t));
    });
    await h.controller.recover();
    expect(h.controller.snapshot.recorderState).toBe("paused");
    expect(h.commands()).toEqual([]);
    expect(h.controller.snapshot.pendingUpload).toBeNull();

    await h.controller.stop();
    expect(h.saved).toEqual([]);
    expect(h.deps.deleteTranscription).toHaveBeenCalledTimes(1);
    expect(h.deps.deleteTranscription).toHaveBeenCalledWith("OLD");
    expect(h.commands("rename_recording")[0][1]).toEqual({ path: "/data/recordings/S1.wav", name: "NEW" });
    expect(h.deps.uploadToBucket).toHaveBeenCalledTimes(1);
    expect(h.deps.triggerAsyncTranscription).toHaveBeenCalledWith(expect.objectContaining({ id: "NEW", durationMs: 4_070 }));
    expect(h.navigated.at(-1)).toBe("/transcription/NEW");
    expect(h.stored()).toEqual({});
  });

  it("discarding it instead deletes the merged file, the record and the road", async () => {
    const h = harness();
    h.files.add("S1");
    const file = h.shell.file(SESSION_FILE).data;
    file.set("recordingState", session());
    file.set("uploadState", { step: "creating", source: "record", transcriptionType: "transcription", sessionId: "S1", filePath: "/data/recordings/S1.wav", saveRequest: body, requestSentAt: "2026-03-05T14:06:59.000Z", userId: "u1" });
    await h.controller.recover();
    await h.controller.stop(true);
    expect(h.commands().map(([c, a]) => [c, a.id ?? a.discard])).toEqual([["delete_recording", "S1"]]);
    expect([...h.files]).toEqual([]);
    expect(h.stored()).toEqual({});
    expect(h.controller.snapshot.recorderState).toBe("stopped");
  });

  it("during the merge: comes back paused, the native session is continued and merged on Save", async () => {
    const h = harness();
    const file = h.shell.file(SESSION_FILE).data;
    file.set("recordingState", session({ isPaused: false }));
    file.set("uploadState", { step: "merging", source: "record", transcriptionType: "transcription", sessionId: "S1", userId: "u1" });
    await h.controller.recover();
    expect(h.controller.snapshot.recorderState).toBe("paused");
    expect(h.speech.count("start")).toBe(0);
    expect(h.commands().map(([c]) => c)).toEqual(["start_recording", "pause_recording"]);
    await h.controller.stop();
    expect(h.saved).toHaveLength(1);
    expect(h.deps.findTranscriptions).not.toHaveBeenCalled();
    expect(h.stored()).toEqual({});
  });

  it.each([
    { step: "renaming", files: ["S1"] },
    { step: "uploading", files: ["T9"] },
  ])("after the hand-over ($step): offered, and resumed where it stopped", async ({ step, files }) => {
    const h = harness();
    for (const f of files) h.files.add(f);
    h.shell.file(SESSION_FILE).data.set("uploadState", { step, transcriptionId: "T9", source: "record", transcriptionType: "transcription", sessionId: "S1", filePath: step === "uploading" ? "/data/recordings/T9.wav" : "/data/recordings/S1.wav", durationMs: 4_070, userId: "u1" });
    await h.controller.recover();
    expect(h.controller.snapshot).toMatchObject({ pendingUploadMissing: false, pendingUpload: { transcriptionId: "T9" } });
    await h.controller.resumePendingUpload();
    expect(h.saved).toEqual([]);
    expect([...h.files]).toEqual(["T9"]);
    expect(h.deps.triggerAsyncTranscription).toHaveBeenCalledWith(expect.objectContaining({ id: "T9", durationMs: 4_070 }));
    expect(h.navigated).toEqual(["/transcribe", "/transcription/T9"]);
    expect(h.stored()).toEqual({});
  });

  it("an upload whose file is gone is offered for discarding only, and discarding ends it", async () => {
    const h = harness();
    h.shell.file(SESSION_FILE).data.set("uploadState", { transcriptionId: "T9", source: "record", transcriptionType: "transcription", filePath: "/data/recordings/T9.wav", userId: "u1" });
    await h.controller.recover();
    expect(h.controller.snapshot).toMatchObject({ pendingUploadMissing: true, pendingUpload: { transcriptionId: "T9" } });
    await h.controller.resumePendingUpload();
    expect(h.deps.uploadToBucket).not.toHaveBeenCalled();
    await h.controller.discardPendingUpload();
    expect(h.deps.deleteTranscription).toHaveBeenCalledWith("T9");
    expect(h.stored()).toEqual({});
    expect(h.controller.snapshot.pendingUpload).toBeNull();
  });
});

describe("recovery at start", () => {
  const record = (extra: Partial<LiveSessionRecord> = {}): LiveSessionRecord => ({
    sessionId: "OLD",
    isRecording: true,
    isPaused: false,
    transcriptionType: "translation",
    tokens: [tok("Before"), { pause: true }],
    durationMs: 31_000,
    startedAt: "2026-03-05T13:00:00.000Z",
    sessionContext: null,
    projectId: "p1",
    parameters: { translation: { type: "two_way", language_a: "en", language_b: "de" } },
    userId: "u1",
    organizationId: "org-1",
    ...extra,
  });

  it.each([
    { paused: false, state: "recording", commands: ["start_recording"], speechStarts: 1 },
    { paused: true, state: "paused", commands: ["start_recording", "pause_recording"], speechStarts: 0 },
  ])("continues a $state session under its own id, with its language pair", async ({ paused, state, commands, speechStarts }) => {
    const h = harness();
    h.shell.file(SESSION_FILE).data.set("recordingState", record({ isPaused: paused }));
    await h.controller.recover();
    expect(h.controller.snapshot.recorderState).toBe(state);
    expect(h.controller.snapshot.translationConfig).toEqual({ type: "two_way", language_a: "en", language_b: "de" });
    expect(h.controller.snapshot.selectedProjectId).toBe("p1");
    expect(h.controller.snapshot.finalTokens).toHaveLength(2);
    expect(h.navigated).toEqual(["/translate"]);
    expect(h.commands().map(([c]) => c)).toEqual(commands);
    expect(h.commands("start_recording")[0][1]).toMatchObject({ sessionId: "OLD" });
    expect(h.speech.count("start")).toBe(speechStarts);
    if (paused) {
      await h.controller.resume();
      expect(h.speech.configs.at(-1)).toMatchObject({ translation: { type: "two_way", language_a: "en", language_b: "de" } });
    }
    // The duration goes on from the stored one.
    h.speech.message([tok(" after")], 2_000);
    expect(h.controller.durationMs).toBe(33_000);
  });

  it("a continued session whose native start is refused is told and stays, paused, with its audio on disk", async () => {
    const h = harness({ native: { start_recording: () => Promise.reject("No default input device available") } });
    h.shell.file(SESSION_FILE).data.set("recordingState", record());
    await h.controller.recover();
    expect(h.notified).toEqual([Messages.recoveryFailed, Messages.stopFailed("No default input device available")]);
    expect(h.saved).toEqual([]);
    expect(h.controller.snapshot.recorderState).toBe("paused");
    expect(h.stored().recordingState).toMatchObject({ sessionId: "OLD", isPaused: true });
  });

  it("keeps an earlier interrupted upload found beside the session and offers it after the session ends", async () => {
    const h = harness();
    const earlier: PendingUpload = { transcriptionId: "E1", filePath: "/data/recordings/E1.wav", source: "record", transcriptionType: "transcription", userId: "u1" };
    h.files.add("E1");
    h.shell.file(SESSION_FILE).data.set("recordingState", record());
    h.shell.file(SESSION_FILE).data.set("uploadState", earlier);
    await h.controller.recover();
    expect(h.controller.snapshot.pendingUpload).toBeNull();
    await h.controller.stop();
    expect(h.controller.snapshot.pendingUpload).toEqual(earlier);
    expect(h.stored().uploadState).toEqual(earlier);
    await h.controller.discardPendingUpload();
    expect(h.deps.deleteTranscription).toHaveBeenCalledWith("E1");
    expect(h.commands("delete_recording").at(-1)?.[1]).toEqual({ id: "E1" });
    expect(h.stored()).toEqual({});
  });

  it("brings back the record's own tokens followed by the journal's, and journals only what comes after", async () => {
    const h = harness();
    h.shell.file(SESSION_FILE).data.set("recordingState", record());
    h.journal.push({ sessionId: "OTHER", entries: [tok("not ours")], durationMs: 99_000 });
    h.journal.push({ sessionId: "OLD", entries: [tok(" later")], durationMs: 40_000 }, { sessionId: "OLD", entries: [tok(" last")], durationMs: 41_000 });
    await h.controller.recover();
    const texts = () => h.controller.snapshot.finalTokens.toArray().map((t) => ("text" in t ? t.text : "‖"));
    expect(texts()).toEqual(["Before", "‖", " later", " last"]);
    expect(h.controller.durationMs).toBe(41_000);
    h.speech.message([tok(" new")], 1_000);
    await vi.advanceTimersByTimeAsync(RECORD_WRITE_INTERVAL_MS);
    expect(h.journal.at(-1)).toMatchObject({ sessionId: "OLD", entries: [tok(" new")], durationMs: 42_000 });
  });

  it("never recovers another account's session or upload: it is offered for discarding", async () => {
    const h = harness({ userId: "u2" });
    h.shell.file(SESSION_FILE).data.set("recordingState", record());
    await h.controller.recover();
    expect(h.controller.snapshot.recorderState).toBe("stopped");
    expect(h.controller.snapshot.foreignLeftover).toMatchObject({ kind: "session" });
    expect(h.commands()).toEqual([]);
    await h.controller.discardForeignLeftover();
    expect(h.commands().map(([c, a]) => [c, a.sessionId ?? a.discard])).toEqual([
      ["start_recording", "OLD"],
      ["stop_recording", true],
    ]);
    expect(h.stored().recordingState).toBeUndefined();

    const u = harness({ userId: "u2" });
    u.shell.file(SESSION_FILE).data.set("uploadState", { transcriptionId: "E1", filePath: "/x/E1.wav", source: "record", transcriptionType: "transcription", userId: "u1" });
    await u.controller.recover();
    expect(u.controller.snapshot.pendingUpload).toBeNull();
    expect(u.controller.snapshot.foreignLeftover).toMatchObject({ kind: "upload" });
  });
});

describe("the chosen project", () => {
  it("is dropped when another organization is selected: what is shown is what is sent", async () => {
    let organizationId = "org-1";
    const h = harness();
    h.deps.selectedOrganizationId = () => organizationId;
    h.deps.storedOrganizationId = async () => organizationId;
    h.controller.setSelectedProjectId("p-org1");
    organizationId = "org-2";
    await h.controller.start("transcription");
    expect(h.controller.snapshot.selectedProjectId).toBeNull();
    await settle();
    expect(h.stored().recordingState?.projectId).toBeNull();
    await h.controller.stop();
    expect(h.saved[0]).not.toHaveProperty("project_id");
    expect(h.saved[0]).toMatchObject({ organization_id: "org-2" });
  });
});

describe("a picked file", () => {
  it("creates the record, copies the file, uploads it and logs its usage with the organization", async () => {
    const h = harness({ settings: { speakerDiarization: false } });
    await h.controller.uploadPickedFile("transcription", "p9");
    expect(h.saved[0]).toMatchObject({ name: "Team sync", project_id: "p9", duration_ms: 61_234, session_id: null, tokens: [], parameters: { enable_speaker_diarization: true } });
    expect(h.commands("upload_recording")[0][1]).toEqual({ filePath: "/home/ana/Team sync.m4a", id: "T1" });
    expect(h.deps.triggerAsyncTranscription).toHaveBeenCalledWith({ id: "T1", objectKey: "key-1", durationMs: 61_234, parameters: {} });
    await settle();
    expect(h.deps.logUsage).toHaveBeenCalledWith({ usage_type: "transcription", duration_ms: 61_234, session_id: "session", organization_id: "org-1" });
    expect(h.navigated).toEqual(["/transcription/T1"]);
    expect(h.controller.snapshot.isUploading).toBe(false);
  });

  it.each([
    { name: "cannot be decoded", duration: () => Promise.reject("Format not recognised"), path: "/home/ana/notes.mp3", shown: "notes.mp3" },
    { name: "holds no audio", duration: () => 0, path: "/home/ana/empty.wav", shown: "empty.wav" },
  ])("a file that $name is refused, naming it, before anything is created", async ({ duration, path, shown }) => {
    const h = harness({ native: { get_audio_duration: duration } });
    h.deps.openAudioFile = async () => path;
    await h.controller.uploadPickedFile("transcription");
    expect(h.notified).toEqual([Messages.unreadableFile(shown)]);
    expect(h.notified[0]).toContain(`"${shown}"`);
    expect(h.saved).toEqual([]);
    expect(h.commands().map(([c]) => c)).toEqual(["get_audio_duration"]);
    expect(h.controller.snapshot.isUploading).toBe(false);
  });

  it("while a picked file uploads no session starts, and the upload's counters are its own to clear", async () => {
    const h = harness();
    let finish!: () => void;
    h.deps.uploadToBucket = vi.fn(({ onProgress }) => new Promise<string>((resolve) => {
      onProgress(10, 100);
      finish = () => resolve("key-1");
    }));
    const uploading = h.controller.uploadPickedFile("transcription");
    await settle();
    expect(h.controller.snapshot).toMatchObject({ isUploading: true, uploadSource: "upload-button", uploadProgress: 10 });
    await h.controller.start("transcription");
    expect(h.notified).toEqual([Messages.uploadBusy]);
    expect(h.controller.snapshot.recorderState).toBe("stopped");
    expect(h.commands("start_recording")).toEqual([]);
    finish();
    await uploading;
    expect(h.controller.snapshot).toMatchObject({ isUploading: false, uploadSource: null, uploadProgress: 0 });
  });

  it("deletes the record and copy again when no local copy is found", async () => {
    const h = harness({ native: { get_recording: () => null } });
    await h.controller.uploadPickedFile("translation");
    expect(h.notified).toEqual([Messages.saveLocallyFailed, Messages.unexpected]);
    expect(h.deps.deleteTranscription).toHaveBeenCalledWith("T1");
    expect(h.commands("delete_recording")[0][1]).toEqual({ id: "T1" });
  });
});

it("a stopped client promotes the tail on the screen", async () => {
  const h = harness();
  await h.controller.start("transcription");
  h.speech.message([tok("A"), tok(" b", false)], 100);
  h.speech.callbacks.onStateChange?.({ oldState: { status: SttClientState.Connected, lastError: null }, newState: { status: SttClientState.Canceled, lastError: null } });
  expect(h.controller.snapshot.nonFinalTokens).toEqual([]);
  expect(h.controller.snapshot.finalTokens.toArray().map((t) => ("text" in t ? t.text : "‖"))).toEqual(["A", " b", " "]);
});
