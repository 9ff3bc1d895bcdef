// The speech context (the user's dictionary): terms, key-value entries and free text that bias
// recognition.

export interface SttContextEntry {
  key: string;
  value: string;
}

export interface SttContext {
  terms: string[];
  /** A stored context may lack it. */
  general?: SttContextEntry[];
  text: string;
}

/** Longest context (characters of its JSON text) the recognition service accepts. */
export const CONTEXT_LIMIT = 5000;
/** Where the editors start warning, and the length an extracted session context is cut to. */
export const CONTEXT_WARNING_LENGTH = 4500;

export const DEFAULT_CONTEXT_TERM = "Quorel";
export const DEFAULT_CONTEXT_ENTRY: SttContextEntry = { key: "application", value: "Transcription, translation and voice typing desktop application" };

export const emptyContext = (): SttContext => ({ terms: [], general: [], text: "" });

export const contextLength = (context: SttContext) => JSON.stringify(context).length;

/** The context with the application entry and the product name in front (no de-duplication). */
export function withDefaultContext(context?: SttContext | null): SttContext {
  return {
    terms: [DEFAULT_CONTEXT_TERM, ...(context?.terms ?? [])],
    general: [{ ...DEFAULT_CONTEXT_ENTRY }, ...(context?.general ?? [])],
    text: context?.text ?? "",
  };
}

/**
 * a's terms then b's, trimmed, empty and repeated ones dropped; entries by trimmed key, the last
 * value of a key kept at its first position; a's text.
 */
export function mergeContexts(a?: SttContext | null, b?: SttContext | null): Required<SttContext> {
  const terms: string[] = [];
  for (const raw of [...(a?.terms ?? []), ...(b?.terms ?? [])]) {
    const term = raw.trim();
    if (term && !terms.includes(term)) terms.push(term);
  }
  const general: SttContextEntry[] = [];
  const position = new Map<string, number>();
  for (const entry of [...(a?.general ?? []), ...(b?.general ?? [])]) {
    const key = entry.key.trim();
    if (!key) continue;
    const at = position.get(key);
    if (at === undefined) {
      position.set(key, general.length);
      general.push({ key, value: entry.value });
    } else general[at] = { key, value: entry.value };
  }
  return { terms, general, text: a?.text ?? "" };
}

/** No term with text and no entry with a key; the free text does not count. */
export function isContextEmpty(context?: SttContext | null): boolean {
  if (!context) return true;
  return !context.terms.some((t) => t.trim() !== "") && !(context.general ?? []).some((e) => e.key.trim() !== "");
}

export const isContextOverLimit = (context: SttContext) => contextLength(context) > CONTEXT_LIMIT;
