// Edits of the dictionary (the organization's speech context) that must keep it within the
// context limit: the free text, the terms, and the merge of extracted context.
import { CONTEXT_LIMIT, CONTEXT_WARNING_LENGTH, contextLength, mergeContexts, type SttContext, type SttContextEntry } from "./context";

/** The length the settings page measures: the stored context with the text the field shows. */
export const dictionaryLength = (context: SttContext, text: string) => contextLength({ ...context, text });

/** Terms typed in the field, split at every comma, trimmed, empty ones dropped. */
export const splitTerms = (field: string) =>
  field
    .split(",")
    .map((t) => t.trim())
    .filter((t) => t !== "");

/** The existing terms (each once) followed by the new ones not already among them, in order. */
export function appendTerms(existing: readonly string[], added: readonly string[]): string[] {
  const terms: string[] = [];
  for (const term of [...existing, ...added]) if (!terms.includes(term)) terms.push(term);
  return terms;
}

/**
 * Takes up to `room` more terms from `added` (those not present yet) while the context stays within
 * the limit. Answers the new terms and how many were left out.
 */
export function addTermsWithinLimit(context: SttContext, text: string, added: readonly string[]): { terms: string[]; refused: number } {
  const fresh = appendTerms([], added).filter((t) => !context.terms.includes(t));
  let terms = appendTerms(context.terms, []);
  let refused = 0;
  for (const term of fresh) {
    const next = [...terms, term];
    if (dictionaryLength({ ...context, terms: next }, text) > CONTEXT_LIMIT) refused++;
    else terms = next;
  }
  return { terms, refused };
}

// The code-point boundaries of a text, so a clip never splits a surrogate pair.
function codePoints(text: string): string[] {
  return Array.from(text);
}

/**
 * What the free-text field accepts for an edit from `previous` to `next`: the edit unchanged when
 * the context's JSON length does not grow or stays within the limit; otherwise the inserted part
 * cut to what fits (whole characters, at the place of the insertion), or `previous` when nothing
 * fits. Quotes, backslashes and line breaks count as their JSON escapes do.
 */
export function fitTextEdit(context: SttContext, previous: string, next: string): string {
  const lengthWith = (text: string) => dictionaryLength(context, text);
  const after = lengthWith(next);
  if (after <= CONTEXT_LIMIT || after <= lengthWith(previous)) return next;
  let start = 0;
  while (start < previous.length && start < next.length && previous[start] === next[start]) start++;
  let end = 0;
  while (end < previous.length - start && end < next.length - start && previous[previous.length - 1 - end] === next[next.length - 1 - end]) end++;
  // Never cut inside a surrogate pair at either edge of the inserted part.
  if (start > 0 && /[\uD800-\uDBFF]/.test(next[start - 1])) start--;
  if (end > 0 && /[\uDC00-\uDFFF]/.test(next[next.length - end])) end--;
  const head = next.slice(0, start);
  const tail = next.slice(next.length - end);
  const inserted = codePoints(next.slice(start, next.length - end));
  let low = 0;
  let high = inserted.length;
  while (low < high) {
    const mid = Math.ceil((low + high) / 2);
    if (lengthWith(head + inserted.slice(0, mid).join("") + tail) <= CONTEXT_LIMIT) low = mid;
    else high = mid - 1;
  }
  const fitted = head + inserted.slice(0, low).join("") + tail;
  if (low === 0 && lengthWith(fitted) > lengthWith(previous)) return previous;
  return fitted;
}

/**
 * Merges extracted terms into the stored dictionary (text and general entries kept, extracted
 * general entries not added), taking terms in order only while the dictionary stays within the
 * limit. Answers the context to store and how many terms did not fit.
 */
export function mergeTermsIntoDictionary(stored: SttContext | null, terms: readonly string[]): { context: Required<SttContext>; refused: number } {
  const base = mergeContexts(stored, null);
  const { terms: kept, refused } = addTermsWithinLimit(base, base.text, terms.map((t) => t.trim()).filter(Boolean));
  return { context: { ...base, terms: kept }, refused };
}

/**
 * The session-context cut: while the stored dictionary merged with the extracted context is
 * longer than the warning length, drop the last general entry, and only when none is left the
 * last term.
 */
export function cutSessionContext(stored: SttContext | null, terms: readonly string[], general: readonly SttContextEntry[]) {
  const t = [...terms];
  const g = [...general];
  let droppedTerms = 0;
  let droppedGeneral = 0;
  const length = () => contextLength(mergeContexts(stored, { terms: t, general: g, text: "" }));
  while (length() > CONTEXT_WARNING_LENGTH) {
    if (g.length) {
      g.pop();
      droppedGeneral++;
    } else if (t.length) {
      t.pop();
      droppedTerms++;
    } else break;
  }
  return { terms: t, general: g, droppedTerms, droppedGeneral };
}
