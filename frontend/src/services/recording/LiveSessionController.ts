// The recording-session engine of the main window: one live transcription or translation at a
// time. The native side records the audio under a session id and pushes it as "stream_audio";
// the speech client turns it into the live transcript; the session is mirrored in
// "recording-session.json" and its transcript in a journal beside it (./transcriptJournal), so it
// survives a restart. A kept stop merges the recording and hands it to the save road
// (./saveRoad, the durable steps from the merged file to the final transcription), run by the
// window's upload desk (./uploadDesk), which also takes picked files and the uploads offered at
// start. Everything runs on the page's event loop; the React provider only mirrors `snapshot`.
import type { IpcCommandArgs } from "../../platform/ipc";
import type { DesktopAppSettings } from "../settings/desktopAppSettings";
import { mergeContexts, withDefaultContext } from "../settings/context";
import type { SttCallbacks, SttClientConfiguration } from "../stt/SttWebSocketService";
import { SttClientState, type SttConfig, type SttContext, type TranslationConfig } from "../stt/types";
import { AnalyticsEvent } from "../telemetry/analytics";
import { countTokenChars, type ActivityRecord } from "../telemetry/userActive";
import { AppendList } from "../../utils/appendList";
import { ingestTokens, promoteNonFinalTokens, savedTokens, withPauseMarker, type FinalTokens, type LiveTranscript } from "./liveTokens";
import { recordingName } from "./names";
import { Messages } from "./messages";
import { SaveRoad, type FoundRecord } from "./saveRoad";
import type { SessionFile } from "./sessionFile";
import { TranscriptJournal } from "./transcriptJournal";
import { UploadDesk } from "./uploadDesk";
import {
  DEFAULT_TRANSLATION_CONFIG,
  pagePath,
  recordPath,
  type LiveSessionRecord,
  type PendingUpload,
  type RecorderState,
  type SaveTranscriptionBody,
  type SessionType,
  type UploadSource,
  stepOf,
} from "./types";

export const RECONNECT_DELAY_MS = 2000;
export { RECORD_WRITE_INTERVAL_MS } from "./transcriptJournal";
export const ACTIVITY_TICK_MS = 5000;
export const LIVE_ACTIVATION_MS = 30_000;
export const LIVE_REPORT_INTERVAL_MS = 300_000;

export const AUDIO_FILE_EXTENSIONS = ["aac", "aiff", "aif", "amr", "asf", "flac", "mp3", "ogg", "wav", "webm", "mp4", "m4a"];

export { Messages } from "./messages";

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
  /** The back end's transcription list, for finding a record whose save answer was lost. */
  findTranscriptions(query: { organization_id: string; search: string; transcription_type: string; limit: number; order_by: string }): Promise<FoundRecord[]>;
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
  finalTokens: FinalTokens;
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
  /** The offered upload's file is gone from this computer: it can only be discarded. */
  pendingUploadMissing: boolean;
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
    finalTokens: AppendList.empty(),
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
    pendingUploadMissing: false,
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
  #wasOnline = true;
  #recoveryStarted = false;
  readonly #road: SaveRoad;
  readonly #journal: TranscriptJournal;
  readonly #uploads: UploadDesk;
  /**
   * The native recording of the current session: "running" (started, maybe paused), "ended"
   * (merged: its file is "<sessionId>.wav"), "unknown" (a stop failed half-way) or "none".
   */
  #native: "running" | "ended" | "unknown" | "none" = "none";
  /** The save road of the current session while no record exists yet ("merging", "creating"). */
  #sessionRoad: PendingUpload | null = null;
  /** The organization `selectedProjectId` was chosen in; a project of another one is not used. */
  #projectOrganization: string | null = null;

  constructor(deps: RecordingDeps) {
    this.#deps = deps;
    this.#road = new SaveRoad(deps as never);
    this.#uploads = new UploadDesk({
      deps,
      road: this.#road,
      snapshot: () => this.#snapshot,
      set: (patch) => this.#set(patch),
      identity: () => ({ userId: this.#userId, organizationId: this.#organizationId }),
      adoptIdentity: (userId, organizationId) => {
        this.#userId = userId;
        this.#organizationId = organizationId;
      },
      speechConfig: (type, settings) => this.#speechConfig(type, settings, true),
      clearJournal: () => this.#journal.clear(),
    });
    this.#journal = new TranscriptJournal(deps.invoke as never, { now: () => deps.now(), setTimeout: (run, ms) => setTimeout(run, ms), clearTimeout: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>) });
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
    this.#projectOrganization = this.#organizationId && this.#isLive() ? this.#organizationId : this.#deps.selectedOrganizationId();
    this.#set({ selectedProjectId: projectId });
    if (!this.#recovering && this.#sessionId && this.#isLive()) void this.#deps.file.updateRecord(this.#sessionId, { projectId }).catch(logFailure("[Recorder]: Failed to store the project"));
  };

  setIsUploading = (value: boolean): void => this.#set({ isUploading: value });

  /** The chosen project when it belongs to the organization selected now; else none (the personal one). */
  #projectForSession(): string | null {
    const projectId = this.#snapshot.selectedProjectId;
    if (!projectId) return null;
    const organizationId = this.#organizationId ?? this.#deps.selectedOrganizationId();
    return this.#projectOrganization === organizationId ? projectId : null;
  }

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
        // Silence comes as messages without words: they count towards the duration all the same.
        const processed = this.#durationOffset + (message.total_audio_proc_ms ?? 0);
        if (processed > this.#duration) this.#duration = processed;
        if (message.tokens?.length) this.#setTranscript(ingestTokens(this.#snapshot, message.tokens));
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
    if (this.#snapshot.isUploading) {
      this.#deps.notifyError(Messages.uploadBusy);
      return;
    }
    this.#duration = 0;
    this.#durationOffset = 0;
    this.#activationReported = false;
    this.#sessionType = type;
    this.#organizationId = organizationId;
    // The pill shows what is sent: a project of another organization is dropped.
    if (this.#snapshot.selectedProjectId && this.#projectForSession() === null) this.#set({ selectedProjectId: null });
    this.#userId = await this.#deps.userId().catch(() => null);
    const sessionId = this.#deps.randomId();
    this.#sessionId = sessionId;
    this.#set({ finalTokens: AppendList.empty(), nonFinalTokens: [], recorderState: "starting" });

    // The record exists before anything else writes to it, and names its session and account;
    // the journal of an earlier session goes first.
    await this.#journal.clear().catch(logFailure("[Recorder]: Failed to clear the transcript journal"));
    this.#journal.begin(sessionId, 0, 0);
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
        projectId: this.#projectForSession(),
        userId: this.#userId,
        organizationId,
      })
      .catch(logFailure("[Recorder]: Failed to write the session record"));
    await this.initSpeechSession(type);
    void this.#deps.speech.start();

    this.#native = "running";
    this.#sessionRoad = null;
    try {
      await this.#deps.invoke("start_recording", { sessionId, ...(await this.#recordingFlags()) });
    } catch (error) {
      this.#native = "none";
      // Nothing is being recorded: show nothing that says otherwise.
      console.error("[Recorder]: start_recording failed:", error);
      // A start refused after the native session began (no input device, say) leaves it in
      // progress, and every later start would be refused: end it, keeping nothing.
      await this.#deps.invoke("stop_recording", { discard: true }).catch(() => undefined);
      this.#deps.speech.destroy();
      this.#sessionId = null;
      await this.#deps.file.removeRecord(sessionId).catch(logFailure("[Recorder]: Failed to clear the session record"));
      await this.#endJournal();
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
    await this.#journal.flush();
    await this.#deps.file.updateRecord(this.#sessionId, { isPaused: true, durationMs: this.#duration }).catch(logFailure("[Recorder]: Failed to store the pause"));
    this.#deps.track(AnalyticsEvent.PAUSE_RECORDING_SESSION);
  }

  async resume(): Promise<void> {
    if (this.#snapshot.recorderState !== "paused" || !this.#sessionId) return;
    this.#set({ recorderState: "recording" });
    await this.initSpeechSession(this.#sessionType);
    void this.#deps.speech.start();
    try {
      if (this.#native === "running") await this.#deps.invoke("resume_recording", await this.#recordingFlags());
      else await this.#continueEndedRecording(this.#sessionId);
    } catch (error) {
      console.error("[Recorder]: resume_recording failed:", error);
      this.#deps.notifyError(Messages.resumeFailed);
      await this.stop(false);
      return;
    }
    if (this.#sessionId) await this.#deps.file.updateRecord(this.#sessionId, { isPaused: false }).catch(logFailure("[Recorder]: Failed to store the resume"));
    this.#deps.track(AnalyticsEvent.RESUME_RECORDING_SESSION);
  }

  /**
   * Resumes a session whose native recording has ended (its save did not finish): a new native
   * session under the same id, whose merge puts the earlier file first. The save road goes back
   * to "merging", keeping an unanswered save request to look for its record later.
   */
  async #continueEndedRecording(sessionId: string): Promise<void> {
    await this.#deps.invoke("start_recording", { sessionId, ...(await this.#recordingFlags()) });
    this.#native = "running";
    const road = this.#sessionRoad;
    if (!road) return;
    const lostRequest = road.requestSentAt ? road.saveRequest : road.lostRequest;
    this.#sessionRoad = { ...road, step: "merging", filePath: undefined, saveRequest: lostRequest, lostRequest, requestSentAt: road.requestSentAt };
    await this.#deps.file.writeUpload(this.#sessionRoad).catch(logFailure("[Recorder]: Failed to store the save"));
  }

  /**
   * "recording_error" from the native side: the disk refused the audio (full, say). Writing has
   * stopped; the user is told at once and what was written is saved.
   */
  async handleRecordingError(payload: unknown): Promise<void> {
    const { sessionId, message } = (payload ?? {}) as { sessionId?: unknown; message?: unknown };
    const reason = typeof message === "string" && message ? message : "the recording could not be written";
    console.error("[Recorder]: Recording error:", reason);
    if (typeof sessionId === "string" && this.#sessionId && sessionId !== this.#sessionId) return;
    this.#deps.notifyError(Messages.recordingStopped(reason));
    if (this.#isLive()) await this.stop(false);
  }

  // ---- keeping the record current, live activity -------------------------------------------

  /** The transcript and duration follow the session on disk, through the journal. */
  #keepRecordCurrent(): void {
    if (!this.#isLive() || this.#recovering || !this.#sessionId) return;
    this.#journal.note(this.#snapshot.finalTokens, this.#duration);
  }

  /** The session's record is gone: so goes its journal. */
  async #endJournal(): Promise<void> {
    this.#journal.end();
    await this.#journal.clear().catch(logFailure("[Recorder]: Failed to clear the transcript journal"));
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
    const organizationId = own?.organizationId ?? this.#organizationId ?? (await this.#deps.storedOrganizationId().catch(() => null));
    const wasReported = this.#activationReported;
    let durationMs = this.#duration;

    if (discard) {
      void this.#deps.logUsage({ usage_type: type, duration_ms: durationMs || 0, session_id: sessionId ?? "session", organization_id: organizationId }).catch(() => undefined);
      await this.#discardRecording(sessionId);
    } else {
      const saved = await this.#saveSession({
        sessionId,
        organizationId,
        projectId: own ? own.projectId : this.#projectForSession(),
        tokens: tokensAtStop,
        parameters: own?.parameters,
        startedAt: own?.startedAt ?? iso(this.#deps.now()),
        type,
      });
      if (!saved) {
        // Nothing was lost: the session waits, paused, for another Save (or a Discard).
        this.#set({ recorderState: "paused", isDiscarding: false });
        return;
      }
      durationMs = saved.durationMs;
    }

    this.#sessionId = null;
    this.#sessionRoad = null;
    this.#native = "none";
    await this.#endJournal();
    this.#set({ recorderState: "stopped", isDiscarding: false });
    this.#deps.track(discard ? AnalyticsEvent.DELETE_RECORDING_SESSION : AnalyticsEvent.SAVE_RECORDING_SESSION, discard ? {} : { durationMs, type });
    const activationSource = type;
    if (wasReported) void this.#deps.reportUserActive({ activationSource, mode: "live", saved: false, durationMs: durationMs || 0, sessionId: sessionId ?? undefined });
    if (!discard) {
      const counts = durationMs < LIVE_ACTIVATION_MS ? countTokenChars(savedTokens(tokensAtStop)) : {};
      void this.#deps.reportUserActive({ activationSource, mode: "saved", saved: true, durationMs, sessionId: sessionId ?? undefined, ...counts });
    }
    this.#activationReported = false;
    await this.#uploads.offerDeferred();
  }

  /** Throws the session away: its segments, any file an earlier merge made, its record and road. */
  async #discardRecording(sessionId: string | null): Promise<void> {
    if (this.#native !== "ended") await this.#deps.invoke("stop_recording", { discard: true }).catch((error) => console.error("[Recorder]: Discarding the recording failed:", error));
    if (sessionId && (this.#native !== "running" || this.#sessionRoad)) await this.#deps.invoke("delete_recording", { id: sessionId }).catch(() => undefined);
    await this.#deps.file.removeRecord(sessionId).catch(logFailure("[Recorder]: Failed to clear the session record"));
    if (this.#sessionRoad) await this.#deps.file.removeUpload(null).catch(() => undefined);
  }

  /**
   * The merged file of the session: the native merge, or the file an earlier merge of this
   * session left when the native session has ended since. A native session that is gone (a
   * restart, a failed stop) is started again under the same id and paused first: the native
   * merge puts the earlier file first and adds any segments.
   */
  async #merge(sessionId: string): Promise<string> {
    if (this.#native === "ended") {
      const merged = await this.#deps.invoke<string | null>("get_recording", { id: sessionId }).catch(() => null);
      if (merged) return merged;
      this.#native = "unknown";
    }
    if (this.#native === "unknown" || this.#native === "none") {
      try {
        const path = await this.#deps.invoke<string>("stop_recording", { discard: false });
        this.#native = "ended";
        if (path) return path;
      } catch (error) {
        if (!/no recording in progress/i.test(errorMessage(error))) throw error;
      }
      await this.#deps.invoke("start_recording", { sessionId, ...(await this.#recordingFlags()) });
      this.#native = "running";
      await this.#deps.invoke("pause_recording");
    }
    let path: string;
    try {
      path = await this.#deps.invoke<string>("stop_recording", { discard: false });
    } catch (error) {
      this.#native = "unknown";
      throw error;
    }
    this.#native = "ended";
    if (!path) throw new Error("the merge gave no file");
    return path;
  }

  /** The recorded audio's length in milliseconds, from the file itself; null when unreadable. */
  async #recordedDuration(filePath: string): Promise<number | null> {
    try {
      const ms = Math.round(await this.#deps.invoke<number>("get_audio_duration", { filePath }));
      return Number.isFinite(ms) && ms > 0 ? ms : null;
    } catch (error) {
      console.error("[Recorder]: Error getting the recording's duration:", error);
      return null;
    }
  }

  /**
   * The save road of a kept session: merge, then the road of ./saveRoad. Resolves null when no
   * record could be made (the user is told; the session, its file and its road stay for another
   * Save or the next start), otherwise the saved duration once the road has ended.
   */
  async #saveSession(s: {
    sessionId: string | null;
    organizationId: string | null;
    projectId: string | null;
    tokens: FinalTokens;
    parameters?: SttConfig;
    startedAt: string;
    type: SessionType;
  }): Promise<{ durationMs: number } | null> {
    if (!s.sessionId) {
      console.error("Error saving the recording: ", "the session has no id");
      this.#deps.notifyError(Messages.stopFailed("the recording has no id"));
      return { durationMs: this.#duration };
    }
    let road: PendingUpload = this.#sessionRoad ?? {
      source: "record",
      transcriptionType: s.type,
      parameters: s.parameters,
      sessionId: s.sessionId,
      userId: this.#userId,
      organizationId: s.organizationId,
    };
    if (stepOf(road) === "merging") {
      await this.#road.beginMerge(s.sessionId, road).catch(logFailure("[Recorder]: Failed to store the save"));
      road = { ...road, step: "merging", sessionId: s.sessionId };
      this.#sessionRoad = road;
      let path: string;
      try {
        path = await this.#merge(s.sessionId);
      } catch (error) {
        console.error("Error saving the recording: ", error);
        this.#deps.notifyError(Messages.stopFailed(errorMessage(error) || "unknown error"));
        return null;
      }
      const durationMs = (await this.#recordedDuration(path)) ?? this.#duration;
      this.#duration = Math.max(this.#duration, durationMs);
      void this.#deps.logUsage({ usage_type: s.type, duration_ms: durationMs || 0, session_id: s.sessionId, organization_id: s.organizationId }).catch(() => undefined);
      const body: SaveTranscriptionBody = {
        organization_id: s.organizationId ?? "",
        ...(s.projectId ? { project_id: s.projectId } : {}),
        name: recordingName(new Date(this.#deps.now())),
        tokens: savedTokens(s.tokens),
        parameters: s.parameters ?? {},
        transcription_started_at: s.startedAt,
        transcription_finished_at: iso(this.#deps.now()),
        transcription_type: s.type,
        duration_ms: durationMs || null,
        session_id: s.sessionId,
      };
      road = await this.#road.merged(road, path, body).catch((error) => {
        console.error("[Recorder]: Failed to store the merged recording:", error);
        return { ...road, step: "creating" as const, filePath: path, saveRequest: body, durationMs: durationMs || undefined };
      });
      this.#sessionRoad = road;
    }
    const durationMs = road.durationMs ?? this.#duration;
    const outcome = await this.#uploads.runRoad(road, "record");
    switch (outcome.kind) {
      case "notSaved":
        this.#sessionRoad = outcome.road;
        this.#deps.notifyError(outcome.timedOut ? Messages.saveTimedOut : Messages.saveFailed);
        return null;
      case "done":
        this.#deps.navigate(recordPath(s.type, outcome.id), { replace: true });
        break;
      case "uploadFailed":
        console.error("Upload failed:", errorMessage(outcome.error));
        this.#deps.notifyError(outcome.timedOut ? Messages.uploadTimedOut : Messages.uploadRecordingFailed);
        break;
      case "fileMissing":
        this.#deps.notifyError(Messages.fileMissing);
        break;
    }
    return { durationMs };
  }

  // ---- uploads (./uploadDesk) ----------------------------------------------------------------

  uploadFile = (args: UploadFileArgs): Promise<void> => this.#uploads.uploadFile(args);
  uploadPickedFile = (type: SessionType, projectId?: string | null): Promise<void> => this.#uploads.uploadPickedFile(type, projectId);
  resumePendingUpload = (): Promise<void> => this.#uploads.resumePendingUpload();
  discardPendingUpload = (): Promise<void> => this.#uploads.discardPendingUpload();
  discardForeignLeftover = (): Promise<void> => this.#uploads.discardForeignLeftover();
  postponeForeignLeftover = (): void => this.#uploads.postponeForeignLeftover();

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
      // The session's own save, cut short before its record existed, goes on with the session;
      // any other upload is an earlier one, offered once this session ends.
      const ownRoad = upload && upload.sessionId === record.sessionId && !upload.transcriptionId ? upload : null;
      if (upload && !ownRoad) this.#uploads.defer(upload);
      await this.#recoverSession(record, userId, ownRoad);
      return;
    }
    if (upload) await this.#uploads.offer(upload, userId);
  }

  async #recoverSession(record: LiveSessionRecord, userId: string | null, road: PendingUpload | null): Promise<void> {
    this.#recovering = true;
    this.#sessionRoad = road;
    // Save was pressed: the session comes back waiting for the user, never capturing.
    const paused = record.isPaused || road !== null;
    // Merged already: the file holds everything, no native session is needed to save it.
    const merged = road !== null && stepOf(road) === "creating";
    const type = record.transcriptionType ?? "transcription";
    this.#sessionType = type;
    this.#sessionId = record.sessionId;
    this.#userId = record.userId ?? userId;
    this.#organizationId = record.organizationId ?? this.#deps.selectedOrganizationId();
    // The record's own tokens (all of them in a record of an earlier version), then the journal's.
    const journal = record.sessionId ? await this.#journal.read(record.sessionId).catch(logFailure("[Recorder]: Failed to read the transcript journal")) : null;
    const tokens = [...(record.tokens ?? []), ...(journal ? journal.entries : [])];
    this.#duration = Math.max(record.durationMs ?? 0, journal ? journal.durationMs : 0);
    if (record.sessionId) this.#journal.begin(record.sessionId, tokens.length, this.#duration);
    this.#durationOffset = this.#duration;
    this.#activationReported = this.#duration >= LIVE_ACTIVATION_MS;
    this.setSessionContext(record.sessionContext ?? null);
    this.setSelectedProjectId(record.projectId ?? null);
    // The language pair lives in memory only: take it back from the session's own parameters.
    if (record.parameters?.translation) this.setTranslationConfig(record.parameters.translation);
    this.#set({ finalTokens: AppendList.from(tokens), nonFinalTokens: [], recorderState: paused ? "paused" : "recording" });
    if (this.#deps.currentPath() !== pagePath(type)) this.#deps.navigate(pagePath(type), { replace: true });

    if (!paused) {
      await this.initSpeechSession(type);
      void this.#deps.speech.start();
    }
    if (merged) {
      this.#native = "ended";
      this.#recovering = false;
      return;
    }
    try {
      if (record.sessionId) {
        this.#native = "unknown";
        await this.#deps.invoke("start_recording", { sessionId: record.sessionId, ...(await this.#recordingFlags()) });
        this.#native = "running";
        if (paused) await this.#deps.invoke("pause_recording");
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
