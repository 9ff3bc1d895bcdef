// The desktop settings of the selected organization: twelve keys of the organization file,
// pushed whole to the back end after every change the user makes.
import { globalApi } from "../api/globalApi";
import { appStore } from "../../state/store";
import { appLogger } from "../../utils/appLogger";
import { emptyContext, type SttContext } from "./context";
import type { Snippet } from "./snippets";
import type { Store } from "../../platform/store";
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

/** The twelve settings of one organization file with their defaults; store failures pass on. */
export async function readDesktopAppSettings(store: Store): Promise<DesktopAppSettings> {
  const settings = {} as Record<keyof DesktopAppSettings, unknown>;
  for (const key of DESKTOP_APP_SETTINGS_KEYS) settings[key] = settingOrDefault(key, await store.get(key));
  return settings as DesktopAppSettings;
}

/** The twelve settings with their defaults, or null without a selected organization or on failure. */
export async function loadDesktopAppSettings(): Promise<DesktopAppSettings | null> {
  try {
    const store = await getOrganizationStore();
    if (!store) {
      console.error("[SETTINGS]: No store returned, cannot load settings");
      return null;
    }
    return await readDesktopAppSettings(store);
  } catch (error) {
    appLogger.error("Failed to load settings", error);
    return null;
  }
}

/** Sends the whole settings (of the given file, else of the selected organization) to the back end; failures are logged, not passed on. */
export async function pushDesktopAppSettings(store?: Store): Promise<void> {
  let settings: DesktopAppSettings | null;
  try {
    settings = store ? await readDesktopAppSettings(store) : await loadDesktopAppSettings();
  } catch (error) {
    appLogger.error("Failed to load settings", error);
    return;
  }
  if (!settings) return;
  try {
    await appStore.dispatch(globalApi.endpoints.updateDesktopAppSettings.initiate({ desktop_app_settings: JSON.stringify(settings) }, { track: false })).unwrap();
  } catch (error) {
    console.error("Unexpected error:", error);
  }
}

/**
 * Writes the given keys (others ignored) into one organization file and saves it; unless push is
 * false, then sends the whole settings. When the write or the save fails, the keys get their
 * former values back in the open file (so nothing unsaved lingers there) and the error passes on;
 * a failed push is only logged.
 */
export async function writeDesktopAppSettings(store: Store, partial: Partial<DesktopAppSettings>, push = true): Promise<void> {
  const keys = DESKTOP_APP_SETTINGS_KEYS.filter((key) => partial[key] !== undefined);
  const former = new Map<string, { value: unknown; exists: boolean }>();
  try {
    for (const key of keys) {
      const value = await store.get(key);
      former.set(key, { value, exists: value !== undefined });
      await store.set(key, partial[key]);
    }
    await store.save();
  } catch (error) {
    for (const [key, { value, exists }] of former) {
      await (exists ? store.set(key, value) : store.delete(key)).catch(() => {});
    }
    throw error;
  }
  if (push) await pushDesktopAppSettings(store);
}

/** Writes the given keys of the selected organization's settings; false when nothing could be written (logged). */
export async function saveDesktopAppSettings(partial: Partial<DesktopAppSettings>, push = true): Promise<boolean> {
  try {
    const store = await getOrganizationStore();
    if (!store) {
      console.error("[SETTINGS]: No store returned, cannot save settings");
      return false;
    }
    await writeDesktopAppSettings(store, partial, push);
    return true;
  } catch (error) {
    appLogger.error("Failed to save settings", error);
    return false;
  }
}
