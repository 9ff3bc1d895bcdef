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
 * An upload that has not finished, under the key `uploadState`. Without `transcriptionId` the
 * record could not be created yet: `saveRequest` is sent again when the user resumes.
 */
export interface PendingUpload {
  transcriptionId?: string;
  filePath: string;
  source: UploadSource;
  transcriptionType: SessionType;
  durationMs?: number;
  parameters?: SttConfig;
  sessionId?: string;
  saveRequest?: SaveTranscriptionBody;
  userId?: string | null;
  organizationId?: string | null;
}

export const DEFAULT_TRANSLATION_CONFIG: TranslationConfig = { type: "one_way", target_language: "en" };

export const pagePath = (type: SessionType) => (type === "transcription" ? "/transcribe" : "/translate");
export const recordPath = (type: SessionType, id: string) => (type === "transcription" ? `/transcription/${id}` : `/translation/${id}`);
