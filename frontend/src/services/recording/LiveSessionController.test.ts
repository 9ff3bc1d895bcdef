// The session engine against a fake speech client, scripted native commands and the store file
// of the fake shell, on fake timers.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { load } from "../../platform/store";
import { FakeShell } from "../../test/fakeShell";
import type { SttCallbacks } from "../stt/SttWebSocketService";
import { SttClientState, type SttToken } from "../stt/types";
import { LiveSessionController, Messages, type RecordingDeps, type SpeechClient } from "./LiveSessionController";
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
  const handlers: Native = {
    start_recording: () => null,
    pause_recording: () => null,
    resume_recording: () => null,
    stop_recording: ({ discard }) => (discard ? "" : "/data/recordings/S.wav"),
    rename_recording: () => null,
    get_recording: ({ id }) => `/data/recordings/${id as string}.wav`,
    delete_recording: () => null,
    upload_recording: () => null,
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
  const commands = (name?: string) => nativeCalls.filter(([c]) => !name || c === name);
  return { shell, speech, controller, deps, notified, navigated, events, saved, stored, commands, handlers };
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

  it("settles the tail without a spacer when the network goes, and reconnects when it returns", async () => {
    const h = harness();
    await h.controller.start("transcription");
    h.speech.message([tok("Hi"), tok(" there", false)], 500);
    h.controller.setOnline(false);
    expect(h.controller.snapshot.finalTokens.map((t) => ("text" in t ? t.text : "‖"))).toEqual(["Hi", " there"]);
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
    await h.controller.stop();
    expect(h.deps.logUsage).toHaveBeenCalledWith(expect.objectContaining({ duration_ms: 46_000, organization_id: "org-1" }));
    expect(h.saved[0]).toMatchObject({ duration_ms: 46_000 });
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
    expect(h.commands().map(([c]) => c)).toEqual(["start_recording", "pause_recording", "stop_recording", "rename_recording", "get_recording"]);
    expect(h.commands("rename_recording")[0][1]).toEqual({ path: "/data/recordings/S.wav", name: "T1" });
    expect(h.events.filter((e) => ["save", "uploadToBucket", "trigger"].includes(e))).toEqual(["save", "uploadToBucket", "trigger"]);
    expect(h.saved[0]).toMatchObject({ name: "Recording-2026-03-05-14-07", session_id: "S1", organization_id: "org-1", transcription_type: "transcription" });
    expect((h.saved[0] as { tokens: SttToken[] }).tokens.map((t) => t.text)).toEqual(["Hello", " "]);
    expect(h.navigated.at(-1)).toBe("/transcription/T1");
    expect(h.stored()).toEqual({});
    expect(h.controller.snapshot.recorderState).toBe("stopped");
  });

  it.each([
    { name: "save request fails", fail: "save", message: Messages.saveFailed, pending: { filePath: "/data/recordings/S.wav", sessionId: "S1" } },
    { name: "upload fails", fail: "upload", message: Messages.uploadRecordingFailed, pending: null },
  ])("when the $name the user is told and the recording stays reachable", async ({ fail, message, pending }) => {
    const h = harness();
    if (fail === "save") h.deps.saveTranscription = vi.fn(async () => Promise.reject({ status: 500 }));
    else h.deps.uploadToBucket = vi.fn(async () => Promise.reject(new Error("Bucket upload failed: request failed with status code 503: no")));
    await h.controller.start("transcription");
    await h.controller.stop();
    expect(h.notified).toEqual([message]);
    expect(h.stored().recordingState).toBeUndefined();
    if (pending) {
      expect(h.stored().uploadState).toMatchObject({ ...pending, saveRequest: { session_id: "S1", transcription_type: "transcription" } });
      // Offered at the next start, and resumed from the save request.
      const next = harness();
      next.shell.file(SESSION_FILE).data.set("uploadState", h.stored().uploadState);
      await next.controller.recover();
      expect(next.controller.snapshot.pendingUpload).toMatchObject(pending);
      await next.controller.resumePendingUpload();
      expect(next.events.filter((e) => ["save", "uploadToBucket", "trigger"].includes(e))).toEqual(["save", "uploadToBucket", "trigger"]);
      expect(next.commands("rename_recording")[0][1]).toEqual({ path: "/data/recordings/S.wav", name: "T1" });
      expect(next.navigated).toEqual(["/transcribe", "/transcription/T1"]);
      expect(next.stored()).toEqual({});
    } else {
      expect(h.stored().uploadState).toBeUndefined();
    }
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

  it("a continued session whose native start is refused is stopped and saved with the audio recorded before", async () => {
    const h = harness({ native: { start_recording: () => Promise.reject("No default input device available") } });
    h.shell.file(SESSION_FILE).data.set("recordingState", record());
    await h.controller.recover();
    expect(h.notified[0]).toBe(Messages.recoveryFailed);
    expect(h.commands("stop_recording").map(([, args]) => args)).toEqual([{ discard: false }]);
    expect(h.saved[0]).toMatchObject({ session_id: "OLD", duration_ms: 31_000 });
    expect(h.commands("rename_recording")[0][1]).toEqual({ path: "/data/recordings/S.wav", name: "T1" });
    expect(h.controller.snapshot.recorderState).toBe("stopped");
  });

  it("keeps an earlier interrupted upload found beside the session and offers it after the session ends", async () => {
    const h = harness();
    const earlier: PendingUpload = { transcriptionId: "E1", filePath: "/data/recordings/E1.wav", source: "record", transcriptionType: "transcription", userId: "u1" };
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
  expect(h.controller.snapshot.finalTokens.map((t) => ("text" in t ? t.text : "‖"))).toEqual(["A", " b", " "]);
});
