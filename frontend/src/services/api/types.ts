// Records of the back end as they travel on the wire (snake case); only the fields the
// application reads or writes. The user and membership records live in state/types.ts.

/** One recognised piece of text (the recognition service's token). */
export interface SttToken {
  text: string;
  start_ms?: number;
  end_ms?: number;
  is_final?: boolean;
  speaker?: string;
  language?: string | null;
  source_language?: string;
  translation_status?: "none" | "original" | "translation";
}

/** Recognition settings of a session, as stored with a transcription. */
export type SttConfigRecord = Record<string, unknown>;

export interface Tag {
  id: string;
  tag: string;
  organization_id: string;
  created_at: string;
  default: boolean;
}

export type TranscriptionType = "transcription" | "translation";

export interface TranscriptionRecord {
  id: string;
  name: string;
  organization_id: string;
  project_id: string;
  created_at: string;
  transcription_type: TranscriptionType;
  async_transcription_status: string;
  recording_duration_ms: number;
  transcription_string_start: string;
  tokens: SttToken[];
  speaker_names: Record<string, string | null>;
  parameters: SttConfigRecord;
  tags: Tag[];
  analysis_results: Array<{ action_type: string } & Record<string, unknown>>;
  author: { email: string };
}

export interface OrganizationMember {
  user_id: string;
  user_email: string;
  user_first_name: string | null;
  user_last_name: string | null;
  is_admin: boolean;
}

export interface Organization {
  is_personal: boolean;
  members: OrganizationMember[];
}

export interface NotificationPreferences {
  activity: boolean;
  marketing: boolean;
}

export interface TemporarySttKey {
  api_key: string;
  model: string;
  websocket_url: string;
}
