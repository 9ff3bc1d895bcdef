// The live session as pages see it: the engine's state and its operations, and apart from them the
// live transcript, which changes with every message of the speech service; only the components
// that show the transcript follow it.
import { createContext, useContext } from "react";
import type { LiveSessionController, RecordingSession, RecordingTranscript, UploadFileArgs } from "./LiveSessionController";
import type { SessionType } from "./types";

export interface RecordingValue extends Omit<RecordingSession, "pendingUpload" | "pendingUploadMissing" | "foreignLeftover"> {
  isRecording: boolean;
  isPaused: boolean;
  start(type: SessionType): Promise<void>;
  pause(): Promise<void>;
  resume(): Promise<void>;
  stop(discard?: boolean): Promise<void>;
  setTranslationConfig: LiveSessionController["setTranslationConfig"];
  setSessionContext: LiveSessionController["setSessionContext"];
  setSelectedProjectId: LiveSessionController["setSelectedProjectId"];
  setIsUploading: LiveSessionController["setIsUploading"];
  uploadFile(args: UploadFileArgs): Promise<void>;
  /** Opens the file dialog and uploads the picked audio file as a new record. */
  uploadPickedFile(type: SessionType, projectId?: string | null): Promise<void>;
}

export const RecordingContext = createContext<RecordingValue | null>(null);

export function useRecording(): RecordingValue {
  const value = useContext(RecordingContext);
  if (!value) throw new Error("useRecording must be used within a RecordingProvider");
  return value;
}

export const LiveTranscriptContext = createContext<RecordingTranscript | null>(null);

/** The running session's final and provisional tokens. */
export function useLiveTranscript(): RecordingTranscript {
  const value = useContext(LiveTranscriptContext);
  if (!value) throw new Error("useLiveTranscript must be used within a RecordingProvider");
  return value;
}

/** Whether a session runs, for the layout; false outside a provider. */
export function useIsLiveRecording(): boolean {
  return useContext(RecordingContext)?.isRecording ?? false;
}
