// The live transcript's rules: final tokens are kept in arrival order, the non-final tail is
// replaced by each message, and an interruption turns the tail final, followed by a spacer (a
// copy of the last token whose text is one blank) so text from before and after stays apart.
import type { SttToken } from "../stt/types";
import { isPauseMarker, type LiveEntry } from "./types";

export interface LiveTranscript {
  finalTokens: LiveEntry[];
  nonFinalTokens: SttToken[];
}

/** Takes in one message's tokens: finals appended, non-finals replacing the tail. */
export function ingestTokens(current: LiveTranscript, tokens: SttToken[]): LiveTranscript {
  const finals = tokens.filter((t) => t.is_final);
  return {
    finalTokens: finals.length ? [...current.finalTokens, ...finals] : current.finalTokens,
    nonFinalTokens: tokens.filter((t) => !t.is_final),
  };
}

/** The tail becomes final; with `spacer`, a spacer follows unless the last entry is a marker or a spacer. */
export function promoteNonFinalTokens(current: LiveTranscript, { spacer = true } = {}): LiveTranscript {
  const finalTokens = [...current.finalTokens, ...current.nonFinalTokens.map((t) => ({ ...t, is_final: true }))];
  const last = finalTokens.at(-1);
  if (spacer && last && !isPauseMarker(last) && last.text !== " ") finalTokens.push({ ...last, text: " " });
  const changed = finalTokens.length !== current.finalTokens.length;
  return { finalTokens: changed ? finalTokens : current.finalTokens, nonFinalTokens: [] };
}

/** Appends a pause marker unless the transcript already ends with one. */
export function withPauseMarker(finalTokens: LiveEntry[]): LiveEntry[] {
  const last = finalTokens.at(-1);
  return last && isPauseMarker(last) ? finalTokens : [...finalTokens, { pause: true }];
}

/** The tokens a saved transcript keeps: no pause markers. */
export const savedTokens = (entries: LiveEntry[]): SttToken[] => entries.filter((e): e is SttToken => !isPauseMarker(e));
