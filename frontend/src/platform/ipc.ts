// Names of the program's own native commands and events, and the arguments each command takes.
import type { Channel } from "./bridge";
import { invoke } from "./bridge";

export const IpcCommand = {
  SET_UP_SHORTCUT_LISTENER: "set_up_shortcut_listener",
  UPDATE_SHORTCUT: "update_shortcut",
  GET_SHORTCUT: "get_shortcut",
  FINISH_TRANSCRIPTION: "finish_transcription",
  GET_TRANSCRIPTIONS: "get_transcriptions",
  DELETE_TRANSCRIPTION: "delete_transcription",
  DELETE_ALL_TRANSCRIPTIONS: "delete_all_transcriptions",
  SECURE_STORE_GET: "secure_store_get",
  SECURE_STORE_SET: "secure_store_set",
  SECURE_STORE_DELETE: "secure_store_delete",
  SET_AUDIO_DEVICE: "set_audio_device",
  GET_AUDIO_DEVICES: "get_audio_devices",
  START_AUDIO_LEVEL_MONITOR: "start_audio_level_monitor",
  STOP_AUDIO_LEVEL_MONITOR: "stop_audio_level_monitor",
  CHECK_ACCESSIBILITY_PERMISSION: "check_accessibility_permission",
  REQUEST_ACCESSIBILITY_PERMISSION: "request_accessibility_permission",
  CHECK_SCREEN_CAPTURE_PERMISSION: "check_screen_capture_permission",
  REQUEST_SCREEN_CAPTURE_PERMISSION: "request_screen_capture_permission",
  OPEN_SCREEN_CAPTURE_PERMISSIONS: "open_screen_capture_permissions",
  OPEN_ACCESSIBILITY_PERMISSIONS: "open_accessibility_permissions",
  OPEN_MICROPHONE_PERMISSIONS: "open_microphone_permissions",
  CREATE_TEXT_STYLE: "create_text_style",
  GET_TEXT_STYLES: "get_text_styles",
  GET_TEXT_STYLE: "get_text_style",
  UPDATE_TEXT_STYLE: "update_text_style",
  DELETE_TEXT_STYLE: "delete_text_style",
  DELETE_ALL_TEXT_STYLES: "delete_all_text_styles",
  START_RECORDING: "start_recording",
  STOP_RECORDING: "stop_recording",
  PAUSE_RECORDING: "pause_recording",
  RESUME_RECORDING: "resume_recording",
  RENAME_RECORDING: "rename_recording",
  DELETE_RECORDING: "delete_recording",
  GET_RECORDING: "get_recording",
  APPEND_LIVE_TOKENS: "append_live_tokens",
  READ_LIVE_TOKENS: "read_live_tokens",
  CLEAR_LIVE_TOKENS: "clear_live_tokens",
  COPY_RECORDING: "copy_recording",
  UPLOAD_RECORDING: "upload_recording",
  WRITE_FILE: "write_file",
  UPLOAD_MULTIPART: "upload_multipart",
  GET_AUDIO_DURATION: "get_audio_duration",
  CHECK_FIRST_INSTALL: "check_first_install",
} as const;
export type IpcCommand = (typeof IpcCommand)[keyof typeof IpcCommand];

export const IpcEvent = {
  SHORTCUT_PRESSED: "shortcut_pressed",
  SHORTCUT_RELEASED: "shortcut_released",
  SHORTCUT_UPDATED: "shortcut_updated",
  RECORDING_STARTED: "recording_started",
  RECORDING_STOPPED: "recording_stopped",
  STREAM_DICTATION_AUDIO: "stream_dictation_audio",
  TRANSCRIPTION_FINISHED: "transcription_finished",
  STREAM_AUDIO: "stream_audio",
  /** The native recording could not write its audio (a full disk): {sessionId, message}. */
  RECORDING_ERROR: "recording_error",
  AUDIO_LEVEL: "audio_level",
  AUDIO_DEVICE_ADDED: "audio_device_added",
  AUDIO_DEVICE_REMOVED: "audio_device_removed",
  AUDIO_DEFAULT_DEVICE_CHANGED: "audio_default_device_changed",
  AUDIO_DEVICE_CHANGED: "audio_device_changed",
  TRAY_AUDIO_DEVICE_CHANGED: "tray_audio_device_changed",
  TRANSCRIPTIONS_UPDATED: "transcriptions_updated",
  STYLES_UPDATED: "styles_updated",
  STTWS_STATUS_UPDATED: "sttws_status_updated",
  TRANSCRIPTION_MESSAGE: "transcription_message",
  ORGANIZATION_CHANGED: "organization_changed",
  /** The overlay asks the main window to announce the organization again (it may have missed it). */
  ORGANIZATION_REQUESTED: "organization_requested",
} as const;
export type IpcEvent = (typeof IpcEvent)[keyof typeof IpcEvent];

type NoArgs = Record<string, never>;
type StyleFields = { name: string; prompt: string; color: string };

/** The argument object each command is sent with; keys exactly as the native side reads them. */
export interface IpcCommandArgs {
  set_up_shortcut_listener: NoArgs;
  update_shortcut: { modifiers: string[]; key: string };
  get_shortcut: NoArgs;
  finish_transcription: {
    text: string;
    original_text: string;
    text_style: string;
    color: string;
    duration_ms: number;
    restyled: boolean;
    organization_id: string;
    restore_clipboard: boolean;
    text_insertion_method: "clipboard" | "by_character";
    languages: string;
    target_app: string;
    translated: boolean;
  };
  get_transcriptions: { organizationId: string };
  delete_transcription: { timestamp: string; organizationId: string };
  delete_all_transcriptions: { organizationId: string };
  secure_store_get: { key: string };
  secure_store_set: { key: string; value: string };
  secure_store_delete: { key: string };
  set_audio_device: { deviceId: string };
  get_audio_devices: NoArgs;
  start_audio_level_monitor: { deviceId: string };
  stop_audio_level_monitor: NoArgs;
  check_accessibility_permission: NoArgs;
  request_accessibility_permission: NoArgs;
  check_screen_capture_permission: NoArgs;
  request_screen_capture_permission: NoArgs;
  open_screen_capture_permissions: NoArgs;
  open_accessibility_permissions: NoArgs;
  open_microphone_permissions: NoArgs;
  create_text_style: StyleFields;
  get_text_styles: NoArgs;
  get_text_style: { id: string };
  update_text_style: { id: string } & StyleFields;
  delete_text_style: { id: string };
  delete_all_text_styles: NoArgs;
  start_recording: { sessionId: string; recordSystemAudio: boolean; disableMicInput: boolean };
  stop_recording: { discard: boolean };
  pause_recording: NoArgs;
  resume_recording: { recordSystemAudio: boolean; disableMicInput: boolean };
  rename_recording: { path: string; name: string };
  delete_recording: { id: string };
  get_recording: { id: string };
  append_live_tokens: { sessionId: string; entries: unknown[]; durationMs: number };
  read_live_tokens: { sessionId: string };
  clear_live_tokens: NoArgs;
  copy_recording: { id: string; destPath: string };
  upload_recording: { filePath: string; id: string };
  write_file: { path: string; contents: number[] };
  upload_multipart: {
    url: string;
    filePath: string;
    fileFieldName: string;
    headers: Record<string, string>;
    formData: Record<string, string> | null;
    method?: "POST" | "PUT" | "PATCH";
    onProgress: Channel;
  };
  get_audio_duration: { filePath: string };
  check_first_install: NoArgs;
}

/** Calls one of the program's own commands; rejects with the native error text. */
export function invokeCommand<T = unknown, C extends IpcCommand = IpcCommand>(
  command: C,
  ...args: IpcCommandArgs[C] extends NoArgs ? [] : [IpcCommandArgs[C]]
): Promise<T> {
  return invoke<T>(command, (args[0] ?? {}) as Record<string, unknown>);
}
