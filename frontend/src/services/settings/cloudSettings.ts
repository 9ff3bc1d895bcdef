// The cloud copy of the desktop settings comes from the back end as one JSON text. Before it
// overwrites the organization file every key is checked for its type and limits; a key that
// fails is left out, so the file keeps its own value for it.
import { CONTEXT_LIMIT, contextLength, type SttContext } from "./context";
import type { DesktopAppSettings } from "./desktopAppSettings";
import { MAX_SNIPPETS, isValidSnippet } from "./snippets";

const MAX_TEXT = 512;
const MAX_LANGUAGES = 100;
const MAX_CODE = 16;

const isShortText = (v: unknown, max = MAX_TEXT): v is string => typeof v === "string" && v.length <= max;
const isTextList = (v: unknown, maxItems: number, maxLength: number): v is string[] =>
  Array.isArray(v) && v.length <= maxItems && v.every((item) => isShortText(item, maxLength));

function isContext(v: unknown): v is SttContext {
  if (!v || typeof v !== "object" || Array.isArray(v)) return false;
  const c = v as Record<string, unknown>;
  if (!Array.isArray(c.terms) || !c.terms.every((t) => typeof t === "string")) return false;
  if (typeof c.text !== "string") return false;
  if (c.general !== undefined && !(Array.isArray(c.general) && c.general.every((e) => e && typeof e === "object" && typeof e.key === "string" && typeof e.value === "string"))) return false;
  return contextLength(c as unknown as SttContext) <= CONTEXT_LIMIT;
}

const CHECKS: { [K in keyof DesktopAppSettings]: (v: unknown) => boolean } = {
  languageHints: (v) => isTextList(v, MAX_LANGUAGES, MAX_CODE),
  selectedAudioInput: (v) => isShortText(v),
  context: isContext,
  textStyle: (v) => isShortText(v, 200),
  autoStart: (v) => typeof v === "boolean",
  snippets: (v) => Array.isArray(v) && v.length <= MAX_SNIPPETS && v.every(isValidSnippet),
  dictationTargetLanguage: (v) => v === null || isShortText(v, MAX_CODE),
  restoreClipboard: (v) => typeof v === "boolean",
  textInsertionMethod: (v) => v === "clipboard" || v === "by_character",
  speakerDiarization: (v) => typeof v === "boolean",
  recordSystemAudio: (v) => typeof v === "boolean",
  disableMicInput: (v) => typeof v === "boolean",
};

export interface CheckedCloudSettings {
  settings: Partial<DesktopAppSettings>;
  /** Keys that were present but failed their check. */
  rejected: string[];
}

/** Null when the value is not a settings object at all. */
export function checkCloudSettings(value: unknown): CheckedCloudSettings | null {
  if (!value || typeof value !== "object" || Array.isArray(value)) return null;
  const source = value as Record<string, unknown>;
  const settings: Record<string, unknown> = {};
  const rejected: string[] = [];
  for (const key of Object.keys(CHECKS) as (keyof DesktopAppSettings)[]) {
    if (!(key in source) || source[key] === undefined) continue;
    if (CHECKS[key](source[key])) settings[key] = source[key];
    else rejected.push(key);
  }
  return { settings: settings as Partial<DesktopAppSettings>, rejected };
}
