// The desktop settings of the selected organization: twelve keys of the organization file,
// pushed whole to the back end after every change the user makes.
import { globalApi } from "../api/globalApi";
import { appStore } from "../../state/store";
import { appLogger } from "../../utils/appLogger";
import { emptyContext, type SttContext } from "./context";
import type { Snippet } from "./snippets";
import { getOrganizationStore } from "./stores";

export type TextInsertionMethod = "clipboard" | "by_character";

export interface DesktopAppSettings {
  languageHints: string[];
  selectedAudioInput: string;
  context: SttContext;
  textStyle: string;
  autoStart: boolean;
  snippets: Snippet[];
  dictationTargetLanguage: string | null;
  restoreClipboard: boolean;
  textInsertionMethod: TextInsertionMethod;
  speakerDiarization: boolean;
  recordSystemAudio: boolean;
  disableMicInput: boolean;
}

/** The keys in their order, which is also the order of the JSON text sent to the back end. */
export const DESKTOP_APP_SETTINGS_KEYS = [
  "languageHints",
  "selectedAudioInput",
  "context",
  "textStyle",
  "autoStart",
  "snippets",
  "dictationTargetLanguage",
  "restoreClipboard",
  "textInsertionMethod",
  "speakerDiarization",
  "recordSystemAudio",
  "disableMicInput",
] as const satisfies readonly (keyof DesktopAppSettings)[];

export function defaultDesktopAppSettings(): DesktopAppSettings {
  return {
    languageHints: [],
    selectedAudioInput: "default",
    context: emptyContext(),
    textStyle: "plain",
    autoStart: true,
    snippets: [],
    dictationTargetLanguage: null,
    restoreClipboard: true,
    textInsertionMethod: "clipboard",
    speakerDiarization: true,
    recordSystemAudio: true,
    disableMicInput: false,
  };
}

const BOOLEAN_KEYS = new Set<keyof DesktopAppSettings>(["autoStart", "restoreClipboard", "speakerDiarization", "recordSystemAudio", "disableMicInput"]);

/** A stored value as read: booleans fall back only when absent or null, so a stored false stays. */
export function settingOrDefault<K extends keyof DesktopAppSettings>(key: K, stored: unknown): DesktopAppSettings[K] {
  const fallback = defaultDesktopAppSettings()[key];
  if (BOOLEAN_KEYS.has(key)) return (stored === undefined || stored === null ? fallback : stored) as DesktopAppSettings[K];
  return (stored === undefined || stored === null || stored === "" || stored === false ? fallback : stored) as DesktopAppSettings[K];
}

/** The twelve settings with their defaults, or null without a selected organization or on failure. */
export async function loadDesktopAppSettings(): Promise<DesktopAppSettings | null> {
  try {
    const store = await getOrganizationStore();
    if (!store) {
      console.error("[SETTINGS]: No store returned, cannot load settings");
      return null;
    }
    const settings = {} as Record<keyof DesktopAppSettings, unknown>;
    for (const key of DESKTOP_APP_SETTINGS_KEYS) settings[key] = settingOrDefault(key, await store.get(key));
    return settings as DesktopAppSettings;
  } catch (error) {
    appLogger.error("Failed to load settings", error);
    return null;
  }
}

/** Sends the whole settings to the back end; failures are logged, not passed on. */
export async function pushDesktopAppSettings(): Promise<void> {
  const settings = await loadDesktopAppSettings();
  if (!settings) return;
  try {
    await appStore.dispatch(globalApi.endpoints.updateDesktopAppSettings.initiate({ desktop_app_settings: JSON.stringify(settings) }, { track: false })).unwrap();
  } catch (error) {
    console.error("Unexpected error:", error);
  }
}

/** Writes the given keys (others ignored) and, unless push is false, sends the whole settings. */
export async function saveDesktopAppSettings(partial: Partial<DesktopAppSettings>, push = true): Promise<void> {
  try {
    const store = await getOrganizationStore();
    if (!store) {
      console.error("[SETTINGS]: No store returned, cannot save settings");
      return;
    }
    for (const key of DESKTOP_APP_SETTINGS_KEYS) if (partial[key] !== undefined) await store.set(key, partial[key]);
    await store.save();
    if (push) await pushDesktopAppSettings();
  } catch (error) {
    appLogger.error("Failed to save settings", error);
  }
}
