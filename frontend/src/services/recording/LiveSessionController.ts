// The recording-session engine of the main window: one live transcription or translation at a
// time. The native side records the audio under a session id and pushes it as "stream_audio";
// the speech client turns it into the live transcript; the session is mirrored in
// "recording-session.json" so it survives a restart; a kept stop saves the recording as a
// transcription record and uploads it for the back end's final transcript. Everything runs on
// the page's event loop; the React provider only mirrors `snapshot`.
import type { IpcCommandArgs } from "../../platform/ipc";
import type { DesktopAppSettings } from "../settings/desktopAppSettings";
import { mergeContexts, withDefaultContext } from "../settings/context";
import type { SttCallbacks, SttClientConfiguration } from "../stt/SttWebSocketService";
import { SttClientState, type SttConfig, type SttContext, type TranslationConfig } from "../stt/types";
import { AnalyticsEvent } from "../telemetry/analytics";
import { countTokenChars, type ActivityRecord } from "../telemetry/userActive";
import { ingestTokens, promoteNonFinalTokens, savedTokens, withPauseMarker, type LiveTranscript } from "./liveTokens";
import { extensionOf, recordingName, uploadName } from "./names";
import type { SessionFile } from "./sessionFile";
import {
  DEFAULT_TRANSLATION_CONFIG,
  pagePath,
  recordPath,
  type LiveEntry,
  type LiveSessionRecord,
  type PendingUpload,
  type RecorderState,
  type SaveTranscriptionBody,
  type SessionType,
  type UploadSource,
} from "./types";

export const RECONNECT_DELAY_MS = 2000;
export const RECORD_WRITE_INTERVAL_MS = 500;
export const ACTIVITY_TICK_MS = 5000;
export const LIVE_ACTIVATION_MS = 30_000;
export const LIVE_REPORT_INTERVAL_MS = 300_000;

export const AUDIO_FILE_EXTENSIONS = ["aac", "aiff", "aif", "amr", "asf", "flac", "mp3", "ogg", "wav", "webm", "mp4", "m4a"];

export const Messages = {
  noOrganization: "No organization is selected. Please select an organization to start recording.",
  startFailed: "The recording could not be started.",
  pauseFailed: "The recording could not be paused, so it was stopped and kept.",
  resumeFailed: "The recording could not be resumed, so it was stopped and kept.",
  recoveryFailed: "The interrupted recording could not be continued.",
  saveFailed: "Error saving transcription.",
  uploadRecordingFailed: "Error uploading recording.",
  createRecordFailed: "Error creating transcription record.",
  saveLocallyFailed: "Error saving file locally.",
  uploadFileFailed: "Error uploading file.",
  unexpected: "An unexpected error occurred.",
} as const;

/** The speech client as the session uses it (the window's one `SttWebSocketService`). */
export interface SpeechClient {
  init(args: { organizationId: string | null; config?: Partial<SttClientConfiguration>; callbacks?: SttCallbacks }): unknown;
  start(): Promise<void>;
  stop(): void;
  destroy(): void;
  sendAudio(bytes: Uint8Array | ArrayLike<number>): void;
}

type NativeCommand = keyof IpcCommandArgs;

export interface RecordingDeps {
  invoke<T = unknown>(command: NativeCommand, args?: Record<string, unknown>): Promise<T>;
  speech: SpeechClient;
  file: SessionFile;
  loadSettings(): Promise<DesktopAppSettings | null>;
  /** The organization selected in this window. */
  selectedOrganizationId(): string | null;
  /** The organization id kept in the secure store. */
  storedOrganizationId(): Promise<string | null>;
  userId(): Promise<string | null>;
  navigate(path: string, options?: { replace?: boolean }): void;
  currentPath(): string;
  track(name: AnalyticsEvent, properties?: Record<string, unknown>): void;
  reportUserActive(record: ActivityRecord): unknown;
  saveTranscription(body: SaveTranscriptionBody): Promise<{ transcription?: { id?: string } }>;
  deleteTranscription(id: string): Promise<unknown>;
  logUsage(body: { usage_type: SessionType; duration_ms: number; session_id: string; organization_id: string | null }): Promise<unknown>;
  uploadToBucket(args: { fileUri: string; id: string; onProgress: (sent: number, total: number) => void }): Promise<string>;
  triggerAsyncTranscription(args: { id: string; objectKey: string; durationMs?: number; parameters?: SttConfig | Record<string, never> }): Promise<void>;
  /** The shell's file dialog for one audio file; null when cancelled. */
  openAudioFile(): Promise<string | null>;
  notifyError(message: string): void;
  now(): number;
  randomId(): string;
}

/** Something found at start that belongs to another account: offered for discarding only. */
export interface ForeignLeftover {
  kind: "session" | "upload";
  record?: LiveSessionRecord;
  upload?: PendingUpload;
}

export interface RecordingSnapshot {
  recorderState: RecorderState;
  finalTokens: LiveEntry[];
  nonFinalTokens: LiveTranscript["nonFinalTokens"];
  translationConfig: TranslationConfig;
  sessionContext: SttContext | null;
  selectedProjectId: string | null;
  isDiscarding: boolean;
  isUploading: boolean;
  uploadProgress: number;
  uploadTotal: number;
  uploadSource: UploadSource | null;
  /** An interrupted upload (or save) offered in the pending-upload dialog. */
  pendingUpload: PendingUpload | null;
  foreignLeftover: ForeignLeftover | null;
}

/** The snapshot without the live transcript: what changes at a user's pace, not per token. */
export type RecordingSession = Omit<RecordingSnapshot, "finalTokens" | "nonFinalTokens">;

/** The live transcript alone: it changes with every message of the speech service. */
export type RecordingTranscript = Pick<RecordingSnapshot, "finalTokens" | "nonFinalTokens">;

const TRANSCRIPT_KEYS: ReadonlySet<string> = new Set(["finalTokens", "nonFinalTokens"]);

function sessionOf({ finalTokens: _final, nonFinalTokens: _nonFinal, ...session }: RecordingSnapshot): RecordingSession {
  return session;
}

export interface UploadFileArgs {
  filePath: string;
  transcriptionId: string;
  source: UploadSource;
  transcriptionType: SessionType;
  durationMs?: number;
  parameters?: SttConfig;
  sessionId?: string;
  onComplete?: () => unknown;
  onError?: (message: string) => unknown;
}

const errorMessage = (error: unknown) => (error instanceof Error ? error.message : typeof error === "string" ? error : "");
const iso = (ms: number) => new Date(ms).toISOString();

export class LiveSessionController {
  #deps: RecordingDeps;
  #snapshot: RecordingSnapshot = {
    recorderState: "stopped",
    finalTokens: [],
    nonFinalTokens: [],
    translationConfig: DEFAULT_TRANSLATION_CONFIG,
    sessionContext: null,
    selectedProjectId: null,
    isDiscarding: false,
    isUploading: false,
    uploadProgress: 0,
    uploadTotal: 0,
    uploadSource: null,
    pendingUpload: null,
    foreignLeftover: null,
  };
  // Views of the snapshot that keep their identity while their own part is unchanged, so a
  // screen that shows only the session's state is not drawn again for every token message.
  #session: RecordingSession = sessionOf(this.#snapshot);
  #transcript: RecordingTranscript = { finalTokens: this.#snapshot.finalTokens, nonFinalTokens: this.#snapshot.nonFinalTokens };
  #listeners = new Set<() => void>();

  #sessionId: string | null = null;
  #sessionType: SessionType = "transcription";
  #organizationId: string | null = null;
  #userId: string | null = null;
  /** Duration of the connections before the current one: each connection counts from zero. */
  #durationOffset = 0;
  #duration = 0;
  #recovering = false;
  #reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  #activityTimer: ReturnType<typeof setInterval> | null = null;
  #activationReported = false;
  #lastLiveReport = 0;
  #lastRecordWrite = -Infinity;
  #wasOnline = true;
  /** An earlier interrupted upload found beside a recovered session: offered once that session ends. */
  #deferredUpload: PendingUpload | null = null;
  #recoveryStarted = false;

  constructor(deps: RecordingDeps) {
    this.#deps = deps;
  }

  // ---- snapshot --------------------------------------------------------------------------

  get snapshot(): RecordingSnapshot {
    return this.#snapshot;
  }

  /** The snapshot's session part; a new object only when one of its fields changed. */
  get session(): RecordingSession {
    return this.#session;
  }

  /** The live transcript; a new object only when the tokens changed. */
  get transcript(): RecordingTranscript {
    return this.#transcript;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  };

  /** The session's duration in milliseconds (never decreasing while it runs). */
  get durationMs(): number {
    return this.#duration;
  }

  get sessionId(): string | null {
    return this.#sessionId;
  }

  #set(patch: Partial<RecordingSnapshot>): void {
    const before = this.#snapshot;
    const changed = (Object.keys(patch) as (keyof RecordingSnapshot)[]).filter((key) => patch[key] !== before[key]);
    if (!changed.length) return;
    this.#snapshot = { ...before, ...patch };
    if (changed.some((key) => TRANSCRIPT_KEYS.has(key))) this.#transcript = { finalTokens: this.#snapshot.finalTokens, nonFinalTokens: this.#snapshot.nonFinalTokens };
    if (changed.some((key) => !TRANSCRIPT_KEYS.has(key))) this.#session = sessionOf(this.#snapshot);
    if (patch.recorderState !== undefined && patch.recorderState !== before.recorderState) this.#stateChanged(before.recorderState);
    if (patch.finalTokens !== undefined || patch.recorderState !== undefined) this.#keepRecordCurrent();
    for (const listener of [...this.#listeners]) listener();
  }

  #setTranscript(next: LiveTranscript): void {
    this.#set({ finalTokens: next.finalTokens, nonFinalTokens: next.nonFinalTokens });
  }

  // ---- settings of the next session -------------------------------------------------------

  setTranslationConfig = (config: TranslationConfig): void => this.#set({ translationConfig: config });

  setSessionContext = (context: SttContext | null): void => {
    this.#set({ sessionContext: context });
    if (!this.#recovering && this.#sessionId && this.#isLive()) void this.#deps.file.updateRecord(this.#sessionId, { sessionContext: context }).catch(logFailure("[Recorder]: Failed to store the session context"));
  };

  setSelectedProjectId = (projectId: string | null): void => {
    this.#set({ selectedProjectId: projectId });
    if (!this.#recovering && this.#sessionId && this.#isLive()) void this.#deps.file.updateRecord(this.#sessionId, { projectId }).catch(logFailure("[Recorder]: Failed to store the project"));
  };

  setIsUploading = (value: boolean): void => this.#set({ isUploading: value });

  #isLive = () => this.#snapshot.recorderState === "recording" || this.#snapshot.recorderState === "paused";

  // ---- speech ----------------------------------------------------------------------------

  async #recordingFlags(): Promise<{ recordSystemAudio: boolean; disableMicInput: boolean }> {
    const settings = await this.#deps.loadSettings().catch(() => null);
    const recordSystemAudio = settings?.recordSystemAudio ?? true;
    return { recordSystemAudio, disableMicInput: recordSystemAudio && (settings?.disableMicInput ?? false) };
  }

  /** Prepares the speech client for a new connection of the running session. */
  // The recognition parameters of a session (live or a picked file): the user's language hints
  // and context with the session's own, the translation pair when translating.
  #speechConfig(type: SessionType, settings: DesktopAppSettings | null, speakerDiarization: boolean): SttConfig {
    const hints = settings?.languageHints ?? [];
    return {
      language_hints: hints,
      language_hints_strict: hints.length === 1,
      context: withDefaultContext(mergeContexts(settings?.context, this.#snapshot.sessionContext)),
      ...(type === "translation" ? { translation: this.#snapshot.translationConfig } : {}),
      enable_language_identification: true,
      enable_speaker_diarization: speakerDiarization,
    };
  }

  async initSpeechSession(type: SessionType): Promise<void> {
    // Each new connection counts its audio from zero: carry what came before.
    this.#durationOffset = this.#duration;
    const organizationId = this.#deps.selectedOrganizationId();
    if (!organizationId) {
      console.log("[Recorder STT]: No organization is selected.");
      return;
    }
    const settings = await this.#deps.loadSettings().catch(() => null);
    const config = this.#speechConfig(type, settings, settings?.speakerDiarization ?? true);
    if (this.#sessionId) await this.#deps.file.updateRecord(this.#sessionId, { parameters: config }).catch(logFailure("[Recorder]: Failed to store the parameters"));
    this.#deps.speech.init({ organizationId, config: { ...config, translation: config.translation }, callbacks: this.#callbacks() });
  }

  #callbacks(): SttCallbacks {
    return {
      onStarted: () => console.log("[Recorder STT]: WebSocket started"),
      onMessage: (message) => {
        if (!message.tokens?.length) return;
        this.#setTranscript(ingestTokens(this.#snapshot, message.tokens));
        const processed = this.#durationOffset + (message.total_audio_proc_ms ?? 0);
        if (processed > this.#duration) this.#duration = processed;
        this.#keepRecordCurrent();
      },
      onFinished: () => {
        console.log("[Recorder STT]: WebSocket finished");
        this.#setTranscript(promoteNonFinalTokens(this.#snapshot));
      },
      onStateChange: ({ oldState, newState }) => {
        console.log("[Recorder STT] State:", oldState.status, "→", newState.status);
        if (newState.status === SttClientState.Canceled || newState.status === SttClientState.Closed) this.#setTranscript(promoteNonFinalTokens(this.#snapshot));
      },
      onError: (status, message, code) => {
        console.log("[Recorder STT]: Error", { status, message, code });
        this.#setTranscript(promoteNonFinalTokens(this.#snapshot));
        if (this.#snapshot.recorderState === "recording" && status === "websocket_error") this.#scheduleReconnect();
      },
    };
  }

  #cancelReconnect(): void {
    if (this.#reconnectTimer !== null) clearTimeout(this.#reconnectTimer);
    this.#reconnectTimer = null;
  }

  #scheduleReconnect(): void {
    console.log("[Recorder STT]: WebSocket error during recording, reconnecting in 2s...");
    this.#cancelReconnect();
    this.#reconnectTimer = setTimeout(() => {
      this.#reconnectTimer = null;
      if (this.#snapshot.recorderState !== "recording") return;
      void this.#restartSpeech();
    }, RECONNECT_DELAY_MS);
  }

  async #restartSpeech(): Promise<void> {
    this.#deps.speech.destroy();
    await this.initSpeechSession(this.#sessionType);
    if (this.#snapshot.recorderState === "recording") void this.#deps.speech.start();
  }

  /**
   * One "stream_audio" payload (its bytes, or the array of byte values): sent to the speech
   * service only while recording. The bytes go on as they came, without a copy.
   */
  handleAudio(payload: unknown): void {
    if (this.#snapshot.recorderState !== "recording") return;
    if (payload instanceof Uint8Array) {
      this.#deps.speech.sendAudio(payload);
      return;
    }
    if (!Array.isArray(payload)) {
      console.log("[Recorder]: Invalid stream_audio payload", payload);
      return;
    }
    this.#deps.speech.sendAudio(Uint8Array.from(payload as number[]));
  }

  /** The network's state: offline settles the tail without a spacer, back online reconnects. */
  setOnline(online: boolean): void {
    const was = this.#wasOnline;
    this.#wasOnline = online;
    if (this.#snapshot.recorderState !== "recording" || online === was) return;
    if (!online) {
      this.#setTranscript(promoteNonFinalTokens(this.#snapshot, { spacer: false }));
      return;
    }
    console.log("[Recorder]: Network restored, restarting STTWS connection");
    void this.#restartSpeech();
  }

  // ---- start, pause, resume ---------------------------------------------------------------

  async start(type: SessionType): Promise<void> {
    if (this.#snapshot.recorderState !== "stopped") return;
    const organizationId = this.#deps.selectedOrganizationId();
    if (!organizationId) {
      this.#deps.notifyError(Messages.noOrganization);
      return;
    }
    this.#duration = 0;
    this.#durationOffset = 0;
    this.#activationReported = false;
    this.#sessionType = type;
    this.#organizationId = organizationId;
    this.#userId = await this.#deps.userId().catch(() => null);
    const sessionId = this.#deps.randomId();
    this.#sessionId = sessionId;
    this.#set({ finalTokens: [], nonFinalTokens: [], recorderState: "starting" });

    // The record exists before anything else writes to it, and names its session and account.
    await this.#deps.file
      .createRecord({
        sessionId,
        isRecording: true,
        isPaused: false,
        transcriptionType: type,
        tokens: [],
        durationMs: 0,
        startedAt: iso(this.#deps.now()),
        sessionContext: this.#snapshot.sessionContext,
        projectId: this.#snapshot.selectedProjectId,
        userId: this.#userId,
        organizationId,
      })
      .catch(logFailure("[Recorder]: Failed to write the session record"));
    await this.initSpeechSession(type);
    void this.#deps.speech.start();

    try {
      await this.#deps.invoke("start_recording", { sessionId, ...(await this.#recordingFlags()) });
    } catch (error) {
      // Nothing is being recorded: show nothing that says otherwise.
      console.error("[Recorder]: start_recording failed:", error);
      // A start refused after the native session began (no input device, say) leaves it in
      // progress, and every later start would be refused: end it, keeping nothing.
      await this.#deps.invoke("stop_recording", { discard: true }).catch(() => undefined);
      this.#deps.speech.destroy();
      this.#sessionId = null;
      await this.#deps.file.removeRecord(sessionId).catch(logFailure("[Recorder]: Failed to clear the session record"));
      this.#set({ recorderState: "stopped", nonFinalTokens: [] });
      this.#deps.notifyError(Messages.startFailed);
      return;
    }
    this.#set({ recorderState: "recording" });
    this.#deps.track(AnalyticsEvent.START_RECORDING_SESSION, { type });
  }

  async pause(): Promise<void> {
    if (this.#snapshot.recorderState !== "recording" || !this.#sessionId) return;
    this.#cancelReconnect();
    const promoted = promoteNonFinalTokens(this.#snapshot);
    this.#set({ finalTokens: withPauseMarker(promoted.finalTokens), nonFinalTokens: [], recorderState: "paused" });
    this.#deps.speech.stop();
    try {
      await this.#deps.invoke("pause_recording");
    } catch (error) {
      console.error("[Recorder]: pause_recording failed:", error);
      this.#deps.notifyError(Messages.pauseFailed);
      await this.stop(false);
      return;
    }
    await this.#deps.file.updateRecord(this.#sessionId, { isPaused: true }).catch(logFailure("[Recorder]: Failed to store the pause"));
    this.#deps.track(AnalyticsEvent.PAUSE_RECORDING_SESSION);
  }

  async resume(): Promise<void> {
    if (this.#snapshot.recorderState !== "paused" || !this.#sessionId) return;
    this.#set({ recorderState: "recording" });
    await this.initSpeechSession(this.#sessionType);
    void this.#deps.speech.start();
    try {
      await this.#deps.invoke("resume_recording", await this.#recordingFlags());
    } catch (error) {
      console.error("[Recorder]: resume_recording failed:", error);
      this.#deps.notifyError(Messages.resumeFailed);
      await this.stop(false);
      return;
    }
    if (this.#sessionId) await this.#deps.file.updateRecord(this.#sessionId, { isPaused: false }).catch(logFailure("[Recorder]: Failed to store the resume"));
    this.#deps.track(AnalyticsEvent.RESUME_RECORDING_SESSION);
  }

  // ---- keeping the record current, live activity -------------------------------------------

  #keepRecordCurrent(): void {
    if (!this.#isLive() || this.#recovering || !this.#sessionId) return;
    const now = this.#deps.now();
    if (now - this.#lastRecordWrite < RECORD_WRITE_INTERVAL_MS) return;
    this.#lastRecordWrite = now;
    void this.#deps.file.updateRecord(this.#sessionId, { tokens: this.#snapshot.finalTokens, durationMs: this.#duration }).catch(logFailure("[Recorder]: Failed to store the transcript"));
  }

  #stateChanged(previous: RecorderState): void {
    const live = this.#isLive();
    const wasLive = previous === "recording" || previous === "paused";
    if (live) {
      this.#stopActivityTimer();
      this.#lastLiveReport = this.#deps.now();
      this.#activityTimer = setInterval(() => this.#activityTick(), ACTIVITY_TICK_MS);
    } else if (wasLive) this.#stopActivityTimer();
  }

  #stopActivityTimer(): void {
    if (this.#activityTimer !== null) clearInterval(this.#activityTimer);
    this.#activityTimer = null;
  }

  #liveRecord(): ActivityRecord {
    return { activationSource: this.#sessionType, mode: "live", saved: false, durationMs: this.#duration, sessionId: this.#sessionId ?? undefined };
  }

  #activityTick(): void {
    if (this.#snapshot.recorderState !== "recording") return;
    const now = this.#deps.now();
    if (!this.#activationReported && this.#duration >= LIVE_ACTIVATION_MS) {
      this.#activationReported = true;
      this.#lastLiveReport = now;
      void this.#deps.reportUserActive(this.#liveRecord());
    } else if (this.#activationReported && now - this.#lastLiveReport >= LIVE_REPORT_INTERVAL_MS) {
      this.#lastLiveReport = now;
      void this.#deps.reportUserActive(this.#liveRecord());
    }
  }

  // ---- stop and the save road --------------------------------------------------------------

  async stop(discard = false): Promise<void> {
    const state = this.#snapshot.recorderState;
    if (state === "stopped" || state === "stopping") return;
    this.#cancelReconnect();
    const tokensAtStop = this.#snapshot.finalTokens;
    this.#set({ recorderState: "stopping", isDiscarding: discard });
    this.#deps.speech.destroy();

    const { record } = await this.#deps.file.read().catch(() => ({ record: null }));
    const sessionId = this.#sessionId ?? record?.sessionId ?? null;
    const own = record && record.sessionId === sessionId ? record : null;
    const type = own?.transcriptionType ?? this.#sessionType;
    const startedAt = own?.startedAt ?? iso(this.#deps.now());
    const parameters = own?.parameters;
    const durationMs = this.#duration;
    const projectId = own?.projectId ?? this.#snapshot.selectedProjectId;
    const organizationId = own?.organizationId ?? this.#organizationId ?? (await this.#deps.storedOrganizationId().catch(() => null));
    const wasReported = this.#activationReported;

    void this.#deps.logUsage({ usage_type: type, duration_ms: durationMs || 0, session_id: sessionId ?? "session", organization_id: organizationId }).catch(() => undefined);

    try {
      const path = await this.#deps.invoke<string>("stop_recording", { discard });
      if (discard || !path) {
        await this.#deps.file.removeRecord(sessionId);
      } else {
        await this.#saveRecording({ path, organizationId, projectId, tokens: tokensAtStop, parameters, startedAt, type, durationMs, sessionId });
      }
    } catch (error) {
      console.error("Error saving the recording: ", error);
      // Nothing more can be done with this session; an unreachable record would only come back.
      await this.#deps.file.removeRecord(sessionId).catch(() => undefined);
    }

    this.#sessionId = null;
    this.#set({ recorderState: "stopped", isDiscarding: false });
    this.#deps.track(discard ? AnalyticsEvent.DELETE_RECORDING_SESSION : AnalyticsEvent.SAVE_RECORDING_SESSION, discard ? {} : { durationMs, type });
    const activationSource = type;
    if (wasReported) void this.#deps.reportUserActive({ activationSource, mode: "live", saved: false, durationMs: durationMs || 0, sessionId: sessionId ?? undefined });
    if (!discard) {
      const counts = durationMs < LIVE_ACTIVATION_MS ? countTokenChars(savedTokens(tokensAtStop)) : {};
      void this.#deps.reportUserActive({ activationSource, mode: "saved", saved: true, durationMs, sessionId: sessionId ?? undefined, ...counts });
    }
    this.#activationReported = false;
    await this.#offerDeferredUpload();
  }

  async #offerDeferredUpload(): Promise<void> {
    const deferred = this.#deferredUpload;
    if (!deferred) return;
    this.#deferredUpload = null;
    await this.#deps.file.restoreUpload(deferred).catch(() => false);
    this.#set({ pendingUpload: deferred });
  }

  /**
   * The save road of a kept recording. The session record is removed only once the transcription
   * record exists and the pending upload is written; a failed save leaves a pending entry with
   * the file and the save request, offered at the next start.
   */
  async #saveRecording(s: {
    path: string;
    organizationId: string | null;
    projectId: string | null;
    tokens: LiveEntry[];
    parameters?: SttConfig;
    startedAt: string;
    type: SessionType;
    durationMs: number;
    sessionId: string | null;
  }): Promise<void> {
    const body: SaveTranscriptionBody = {
      organization_id: s.organizationId ?? "",
      ...(s.projectId ? { project_id: s.projectId } : {}),
      name: recordingName(new Date(this.#deps.now())),
      tokens: savedTokens(s.tokens),
      parameters: s.parameters ?? {},
      transcription_started_at: s.startedAt,
      transcription_finished_at: iso(this.#deps.now()),
      transcription_type: s.type,
      duration_ms: s.durationMs || null,
      session_id: s.sessionId,
    };
    const pending: PendingUpload = {
      filePath: s.path,
      source: "record",
      transcriptionType: s.type,
      durationMs: s.durationMs || undefined,
      parameters: s.parameters,
      sessionId: s.sessionId ?? undefined,
      userId: this.#userId,
      organizationId: s.organizationId,
    };
    await this.#createAndUpload(body, pending, s.sessionId);
  }

  /** Sends the save request, hands the session over to its pending upload, renames and uploads. */
  async #createAndUpload(body: SaveTranscriptionBody, pending: PendingUpload, sessionId: string | null): Promise<boolean> {
    let id: string | undefined;
    try {
      id = (await this.#deps.saveTranscription(body)).transcription?.id;
    } catch (error) {
      console.error("[Recorder]: Save request failed:", error);
    }
    if (!id) {
      const kept: PendingUpload = { ...pending, saveRequest: body };
      if (sessionId) await this.#deps.file.handOver(sessionId, kept);
      else await this.#deps.file.writeUpload(kept);
      this.#deps.notifyError(Messages.saveFailed);
      return false;
    }
    const withId: PendingUpload = { ...pending, transcriptionId: id, saveRequest: undefined };
    if (sessionId) await this.#deps.file.handOver(sessionId, withId);
    else await this.#deps.file.writeUpload(withId);

    await this.#deps.invoke("rename_recording", { path: pending.filePath, name: id });
    const filePath = await this.#deps.invoke<string | null>("get_recording", { id });
    if (!filePath) return false;
    await this.#uploadRecording(pending, id, filePath, "record", "Upload failed:");
    return true;
  }

  /** Uploads a session's recording kept as record `id`; its page opens once the upload is done. */
  #uploadRecording(pending: PendingUpload, id: string, filePath: string, source: UploadSource, failureLog: string): Promise<void> {
    const type = pending.transcriptionType;
    return this.uploadFile({
      filePath,
      transcriptionId: id,
      source,
      transcriptionType: type,
      durationMs: pending.durationMs,
      parameters: pending.parameters,
      sessionId: pending.sessionId,
      onComplete: () => this.#deps.navigate(recordPath(type, id), { replace: true }),
      onError: (message) => {
        console.error(failureLog, message);
        this.#deps.notifyError(Messages.uploadRecordingFailed);
      },
    });
  }

  /** Uploads a file of the recordings folder and starts its final transcription; never throws. */
  async uploadFile(args: UploadFileArgs): Promise<void> {
    this.#set({ isUploading: true, uploadSource: args.source, uploadProgress: 0, uploadTotal: 0 });
    const pending: PendingUpload = {
      transcriptionId: args.transcriptionId,
      filePath: args.filePath,
      source: args.source,
      transcriptionType: args.transcriptionType,
      durationMs: args.durationMs,
      parameters: args.parameters,
      sessionId: args.sessionId,
      userId: this.#userId ?? (await this.#deps.userId().catch(() => null)),
      organizationId: this.#organizationId ?? this.#deps.selectedOrganizationId(),
    };
    let succeeded = false;
    try {
      await this.#deps.file.writeUpload(pending).catch(logFailure("[Recorder]: Failed to store the pending upload"));
      const objectKey = await this.#deps.uploadToBucket({
        fileUri: args.filePath,
        id: args.transcriptionId,
        onProgress: (sent, total) => this.#set({ uploadProgress: sent, uploadTotal: total }),
      });
      await this.#deps.triggerAsyncTranscription({ id: args.transcriptionId, objectKey, durationMs: args.durationMs ?? 0, parameters: args.parameters ?? {} });
      succeeded = true;
    } catch (error) {
      console.error("Upload error:", error);
      void args.onError?.(errorMessage(error) || "Upload failed");
    } finally {
      await this.#deps.file.removeUpload(args.transcriptionId).catch(() => undefined);
      this.#set({ isUploading: false, uploadSource: null, uploadProgress: 0, uploadTotal: 0 });
    }
    if (succeeded) void args.onComplete?.();
  }

  // ---- a picked audio file -----------------------------------------------------------------

  async uploadPickedFile(type: SessionType, projectId?: string | null): Promise<void> {
    if (this.#snapshot.recorderState !== "stopped" || this.#snapshot.isUploading) return;
    const picked = await this.#deps.openAudioFile().catch((error) => {
      console.error("Error opening the file dialog:", error);
      return null;
    });
    if (!picked) return;
    this.#set({ isUploading: true });
    let id: string | undefined;
    try {
      let durationMs: number | null = null;
      try {
        durationMs = Math.round(await this.#deps.invoke<number>("get_audio_duration", { filePath: picked }));
      } catch (error) {
        console.error("Error getting audio duration:", error);
      }
      const organizationId = await this.#deps.storedOrganizationId();
      const settings = await this.#deps.loadSettings().catch(() => null);
      const parameters = this.#speechConfig(type, settings, true);
      const now = this.#deps.now();
      try {
        id = (
          await this.#deps.saveTranscription({
            organization_id: organizationId ?? "",
            ...(projectId ? { project_id: projectId } : {}),
            name: uploadName(picked, new Date(now)),
            tokens: [],
            parameters,
            transcription_started_at: iso(now),
            transcription_finished_at: iso(now),
            transcription_type: type,
            duration_ms: durationMs,
            session_id: null,
          })
        ).transcription?.id;
      } catch (error) {
        this.#deps.notifyError(Messages.createRecordFailed);
        throw error;
      }
      if (!id) {
        this.#deps.notifyError(Messages.createRecordFailed);
        throw new Error("The save answer carries no record id");
      }
      await this.#deps.invoke("upload_recording", { filePath: picked, id });
      const copy = await this.#deps.invoke<string | null>("get_recording", { id });
      if (!copy) {
        this.#deps.notifyError(Messages.saveLocallyFailed);
        throw new Error(`No local copy of ${extensionOf(picked) || "the file"}`);
      }
      this.#deps.track(AnalyticsEvent.UPLOAD_FILE_START, { durationMs, type });
      const recordId = id;
      await this.uploadFile({
        filePath: copy,
        transcriptionId: recordId,
        source: "upload-button",
        transcriptionType: type,
        durationMs: durationMs ?? undefined,
        onComplete: async () => {
          if (durationMs) {
            this.#deps.track(AnalyticsEvent.UPLOAD_FILE, { durationMs, type });
            try {
              await this.#deps.logUsage({ usage_type: type, duration_ms: durationMs, session_id: "session", organization_id: organizationId });
            } catch (error) {
              console.error("Error logging usage:", error);
            }
          }
          void this.#deps.reportUserActive({ activationSource: type, mode: "saved", saved: true, durationMs: durationMs ?? undefined, action: "upload", sessionId: recordId });
          this.#deps.navigate(recordPath(type, recordId), { replace: true });
        },
        onError: (message) => {
          this.#deps.notifyError(Messages.uploadFileFailed);
          console.error("Upload error:", message);
        },
      });
    } catch (error) {
      console.error("Error uploading file:", error);
      this.#deps.notifyError(Messages.unexpected);
      if (id) {
        await this.#deps.invoke("delete_recording", { id }).catch(() => undefined);
        await this.#deps.deleteTranscription(id).catch(() => undefined);
      }
    } finally {
      this.#set({ isUploading: false });
    }
  }

  // ---- the pending-upload dialog ------------------------------------------------------------

  async resumePendingUpload(): Promise<void> {
    const pending = this.#snapshot.pendingUpload;
    if (!pending) return;
    this.#set({ pendingUpload: null });
    const type = pending.transcriptionType;
    this.#deps.navigate(pagePath(type), { replace: true });
    try {
      if (!pending.transcriptionId && pending.saveRequest) {
        // The record was never created: take the save road again from its start.
        this.#userId = pending.userId ?? this.#userId;
        this.#organizationId = pending.organizationId ?? this.#organizationId;
        const body = { ...pending.saveRequest };
        await this.#createAndUpload(body, { ...pending, saveRequest: undefined }, null);
        return;
      }
      const id = pending.transcriptionId;
      if (!id) throw new Error("The pending upload names no record");
      let filePath = await this.#deps.invoke<string | null>("get_recording", { id });
      if (!filePath && pending.sessionId) {
        // Interrupted between saving and renaming: the merged file still has the session's name.
        const merged = await this.#deps.invoke<string | null>("get_recording", { id: pending.sessionId });
        if (merged) {
          await this.#deps.invoke("rename_recording", { path: merged, name: id });
          filePath = await this.#deps.invoke<string | null>("get_recording", { id });
        }
      }
      if (!filePath) throw new Error("The recording to upload is gone");
      await this.#uploadRecording(pending, id, filePath, pending.source, "[Recorder]: Upload recovery failed:");
    } catch (error) {
      console.error("[Recorder]: Upload recovery failed:", errorMessage(error));
      this.#deps.notifyError(Messages.uploadRecordingFailed);
    }
  }

  async discardPendingUpload(): Promise<void> {
    const pending = this.#snapshot.pendingUpload;
    if (!pending) return;
    await this.#deps.file.removeUpload(pending.transcriptionId ?? null);
    if (pending.transcriptionId) {
      await this.#deps.deleteTranscription(pending.transcriptionId).catch((error) => console.error("[Recorder]: Failed to delete the transcription:", error));
      await this.#deps.invoke("delete_recording", { id: pending.transcriptionId }).catch(() => undefined);
    } else if (pending.sessionId) {
      await this.#deps.invoke("delete_recording", { id: pending.sessionId }).catch(() => undefined);
    }
    this.#set({ pendingUpload: null });
  }

  /** Removes a session or upload another account left behind, with its local audio. */
  async discardForeignLeftover(): Promise<void> {
    const leftover = this.#snapshot.foreignLeftover;
    if (!leftover) return;
    if (leftover.kind === "session" && leftover.record) {
      // The native side deletes a session's segment files when it discards that session.
      try {
        await this.#deps.invoke("start_recording", { sessionId: leftover.record.sessionId, recordSystemAudio: false, disableMicInput: false });
        await this.#deps.invoke("stop_recording", { discard: true });
      } catch (error) {
        console.error("[Recorder]: Failed to delete the other account's recording:", error);
      }
      await this.#deps.file.removeRecord(leftover.record.sessionId);
    } else if (leftover.upload) {
      await this.#deps.file.removeUpload(leftover.upload.transcriptionId ?? null);
      const localId = leftover.upload.transcriptionId ?? leftover.upload.sessionId;
      if (localId) await this.#deps.invoke("delete_recording", { id: localId }).catch(() => undefined);
    }
    this.#set({ foreignLeftover: null });
    // A leftover session may have hidden this account's own pending upload.
    const { upload } = await this.#deps.file.read().catch(() => ({ upload: null }));
    if (upload && !this.#snapshot.pendingUpload) await this.#offerUpload(upload, await this.#deps.userId().catch(() => null));
  }

  /** Leaves the other account's leftover in place for now (it is offered again at the next start). */
  postponeForeignLeftover(): void {
    this.#set({ foreignLeftover: null });
  }

  async #offerUpload(upload: PendingUpload, userId: string | null): Promise<void> {
    if (upload.userId && userId && upload.userId !== userId) this.#set({ foreignLeftover: { kind: "upload", upload } });
    else this.#set({ pendingUpload: upload });
  }

  // ---- recovery at start, teardown ----------------------------------------------------------

  /** Runs once per engine, when the provider first mounts. */
  async recover(): Promise<void> {
    if (this.#recoveryStarted) return;
    this.#recoveryStarted = true;
    let contents;
    try {
      contents = await this.#deps.file.read();
    } catch (error) {
      console.error("[Recorder]: Failed to read the session file:", error);
      return;
    }
    const { record, upload } = contents;
    const userId = await this.#deps.userId().catch(() => null);
    if (record?.isRecording) {
      if (record.userId && userId && record.userId !== userId) {
        this.#set({ foreignLeftover: { kind: "session", record } });
        return;
      }
      if (upload) this.#deferredUpload = upload;
      await this.#recoverSession(record, userId);
      return;
    }
    if (upload) await this.#offerUpload(upload, userId);
  }

  async #recoverSession(record: LiveSessionRecord, userId: string | null): Promise<void> {
    this.#recovering = true;
    const type = record.transcriptionType ?? "transcription";
    this.#sessionType = type;
    this.#sessionId = record.sessionId;
    this.#userId = record.userId ?? userId;
    this.#organizationId = record.organizationId ?? this.#deps.selectedOrganizationId();
    this.#duration = record.durationMs ?? 0;
    this.#durationOffset = this.#duration;
    this.#activationReported = this.#duration >= LIVE_ACTIVATION_MS;
    this.setSessionContext(record.sessionContext ?? null);
    this.setSelectedProjectId(record.projectId ?? null);
    // The language pair lives in memory only: take it back from the session's own parameters.
    if (record.parameters?.translation) this.setTranslationConfig(record.parameters.translation);
    this.#set({ finalTokens: record.tokens?.length ? record.tokens : [], nonFinalTokens: [], recorderState: record.isPaused ? "paused" : "recording" });
    if (this.#deps.currentPath() !== pagePath(type)) this.#deps.navigate(pagePath(type), { replace: true });

    if (!record.isPaused) {
      await this.initSpeechSession(type);
      void this.#deps.speech.start();
    }
    try {
      if (record.sessionId) {
        await this.#deps.invoke("start_recording", { sessionId: record.sessionId, ...(await this.#recordingFlags()) });
        if (record.isPaused) await this.#deps.invoke("pause_recording");
      }
    } catch (error) {
      console.error("[Recorder]: Failed to restart WAV recording", error);
      this.#recovering = false;
      // Keep what was recorded before the restart: stop what may run and save the merged file.
      this.#deps.notifyError(Messages.recoveryFailed);
      await this.stop(false);
      return;
    }
    this.#recovering = false;
  }

  /** Teardown: the speech connection and the timers end. */
  dispose(): void {
    this.#deps.speech.destroy();
    this.#cancelReconnect();
    this.#stopActivityTimer();
  }
}

function logFailure(prefix: string) {
  return (error: unknown) => {
    console.error(prefix, error);
    return false as const;
  };
}
