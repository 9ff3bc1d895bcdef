// Shapes of the real-time recognition protocol and of the speech client's states.

import type { SttContext } from "../settings/context";

export type { SttContext };

export type TranslationConfig = { type: "one_way"; target_language: string } | { type: "two_way"; language_a: string; language_b: string };

export interface SttConfig {
  language_hints?: string[];
  /** Exactly one hint; kept with a transcription's parameters, never sent to the service. */
  language_hints_strict?: boolean;
  context?: SttContext;
  translation?: TranslationConfig;
  enable_speaker_diarization?: boolean;
  enable_language_identification?: boolean;
  enable_endpoint_detection?: boolean;
}

export type TranslationStatus = "none" | "original" | "translation";

export interface SttToken {
  text: string;
  start_ms?: number;
  end_ms?: number;
  is_final?: boolean;
  speaker?: string;
  language?: string;
  source_language?: string;
  translation_status?: TranslationStatus;
}

export interface SttServerMessage {
  tokens?: SttToken[];
  total_audio_proc_ms?: number;
  finished?: boolean;
  error_code?: number | string;
  error_message?: string;
}

/** Marker tokens: the end of a finalisation, and an endpoint. */
export const FIN_TOKEN = "<fin>";
export const END_TOKEN = "<end>";

export const SttClientState = {
  Idle: "Idle",
  Connecting: "Connecting",
  Connected: "Connected",
  Closed: "Closed",
  Canceled: "Canceled",
  Error: "Error",
  Unauthorized: "Unauthorized",
} as const;
export type SttClientState = (typeof SttClientState)[keyof typeof SttClientState];

export type SttStatus = "idle" | "connecting" | "listening" | "processing" | "done" | "error" | "disconnected" | "no_api_key";

export type SttErrorStatus = "api_key_fetch_failed" | "websocket_error" | "api_error";

export interface SttError {
  status: SttErrorStatus;
  message: string;
  /** The service's `error_code` for "api_error"; 401 for a key request refused for want of a sign-in. */
  errorCode?: number | string;
}

export interface SttStateRecord {
  status: SttClientState;
  lastError: SttError | null;
}

export type SttHealth = "healthy" | "unstable" | "dropped";

const STATUS_OF_STATE: Record<SttClientState, SttStatus> = {
  Idle: "idle",
  Connecting: "connecting",
  Connected: "listening",
  Closed: "done",
  Canceled: "disconnected",
  Error: "error",
  Unauthorized: "no_api_key",
};

export function statusOfState(state: SttClientState): SttStatus {
  return STATUS_OF_STATE[state];
}

/** Answer of the back end's temporary-key request. */
export interface TemporaryKeyAnswer {
  api_key?: string;
  model?: string;
  websocket_url?: string;
}

/** Text of tokens as the user reads it: joined without separators, "<fin>" dropped. */
export function joinTokenTexts(tokens: ReadonlyArray<SttToken>): string {
  let text = "";
  for (const token of tokens) if (token.text !== FIN_TOKEN) text += token.text;
  return text;
}
