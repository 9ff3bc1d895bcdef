// Shapes of a live recording session and of an upload, as kept in memory and in the store file
// "recording-session.json".
import type { SttConfig, SttContext, SttToken, TranslationConfig } from "../stt/types";

export type SessionType = "transcription" | "translation";
export type RecorderState = "stopped" | "starting" | "recording" | "paused" | "stopping";
export type UploadSource = "record" | "upload-button";

/** Where the user paused: shown as a break, dropped when the transcript is saved. */
export interface PauseMarker {
  pause: true;
}
export type LiveEntry = SttToken | PauseMarker;

export const isPauseMarker = (entry: LiveEntry): entry is PauseMarker => (entry as PauseMarker).pause === true;

/** The running session, under the key `recordingState`. */
export interface LiveSessionRecord {
  sessionId: string;
  isRecording: boolean;
  isPaused: boolean;
  transcriptionType: SessionType;
  tokens: LiveEntry[];
  durationMs: number;
  startedAt: string;
  sessionContext: SttContext | null;
  projectId: string | null;
  parameters?: SttConfig;
  /** The account the session belongs to; another account's session is never recovered. */
  userId: string | null;
  organizationId: string | null;
}

/** The body of the save request that creates a transcription record. */
export interface SaveTranscriptionBody {
  organization_id: string;
  project_id?: string;
  name: string;
  tokens: SttToken[];
  parameters: SttConfig | Record<string, never>;
  transcription_started_at: string;
  transcription_finished_at: string;
  transcription_type: SessionType;
  duration_ms: number | null;
  session_id: string | null;
}

/**
 * The save road's steps, in order. The step stored is the one to run next: it is written (with
 * what the step needs) before the step starts, so a restart resumes exactly there.
 * - "merging": the user pressed Save; the native side merges the session's segments (after any
 *   file an earlier merge of the same session left) into "<sessionId>.wav".
 * - "creating": the merged file is `filePath`; the save request `saveRequest` is sent. Once
 *   `requestSentAt` is set the back end may hold a record whose answer was lost: it is looked
 *   for (and reused) before the request is sent again.
 * - "renaming": the back end has record `transcriptionId`; the file becomes "<transcriptionId>.wav".
 * - "uploading": `filePath` is the record's file; it is sent to storage.
 * - "triggering": the file is stored as `objectKey`; the final transcription is started.
 * The road ends by removing the key.
 */
export type SaveStep = "merging" | "creating" | "renaming" | "uploading" | "triggering";

/**
 * The save road of one recording or picked file, under the key `uploadState`. Records written by
 * earlier versions have no `step`: see `stepOf`.
 */
export interface PendingUpload {
  step?: SaveStep;
  transcriptionId?: string;
  /** The file to save; absent only while "merging". */
  filePath?: string;
  source: UploadSource;
  transcriptionType: SessionType;
  durationMs?: number;
  parameters?: SttConfig;
  sessionId?: string;
  saveRequest?: SaveTranscriptionBody;
  /** When the save request was first sent (ISO time): its answer may have been lost. */
  requestSentAt?: string;
  /**
   * A save request sent earlier whose answer was lost, kept when the session was resumed and
   * merged again (its body changed): the record it may have made is looked for with it.
   */
  lostRequest?: SaveTranscriptionBody;
  objectKey?: string;
  userId?: string | null;
  organizationId?: string | null;
}

/** The step a stored save road resumes at. */
export function stepOf(upload: PendingUpload): SaveStep {
  if (upload.step) return upload.step;
  if (upload.transcriptionId) return "renaming";
  return upload.filePath ? "creating" : "merging";
}

export const DEFAULT_TRANSLATION_CONFIG: TranslationConfig = { type: "one_way", target_language: "en" };

export const pagePath = (type: SessionType) => (type === "transcription" ? "/transcribe" : "/translate");
export const recordPath = (type: SessionType, id: string) => (type === "transcription" ? `/transcription/${id}` : `/translation/${id}`);
