// The live transcript's rules: final tokens are kept in arrival order, the non-final tail is
// replaced by each message, and an interruption turns the tail final, followed by a spacer (a
// copy of the last token whose text is one blank) so text from before and after stays apart.
// The final tokens are an `AppendList`: a message costs what it adds, however long the session.
import type { SttToken } from "../stt/types";
import { AppendList } from "../../utils/appendList";
import { isPauseMarker, type LiveEntry } from "./types";

export type FinalTokens = AppendList<LiveEntry>;

export interface LiveTranscript {
  finalTokens: FinalTokens;
  nonFinalTokens: SttToken[];
}

/**
 * Takes in one message's tokens: finals appended, non-finals replacing the tail. A tail equal to
 * the current one keeps the current array, so a message that changes nothing shown (the service
 * repeats the word it is still hearing with most audio chunks) leaves the transcript as it was.
 */
export function ingestTokens(current: LiveTranscript, tokens: SttToken[]): LiveTranscript {
  const finals = tokens.filter((t) => t.is_final);
  const tail = tokens.filter((t) => !t.is_final);
  return { finalTokens: current.finalTokens.append(finals), nonFinalTokens: sameTokens(tail, current.nonFinalTokens) ? current.nonFinalTokens : tail };
}

/** Whether two tails hold tokens with the same fields, in the same order. */
function sameTokens(a: ReadonlyArray<SttToken>, b: ReadonlyArray<SttToken>): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const x = a[i] as unknown as Record<string, unknown>;
    const y = b[i] as unknown as Record<string, unknown>;
    if (x === y) continue;
    let fields = 0;
    for (const key in x) {
      if (x[key] !== y[key]) return false;
      fields++;
    }
    for (const _ in y) fields--;
    if (fields !== 0) return false;
  }
  return true;
}

/** The tail becomes final; with `spacer`, a spacer follows unless the last entry is a marker or a spacer. */
export function promoteNonFinalTokens(current: LiveTranscript, { spacer = true } = {}): LiveTranscript {
  const added: LiveEntry[] = current.nonFinalTokens.map((t) => ({ ...t, is_final: true }));
  const last = added.at(-1) ?? current.finalTokens.at(-1);
  if (spacer && last && !isPauseMarker(last) && last.text !== " ") added.push({ ...last, text: " " });
  return { finalTokens: current.finalTokens.append(added), nonFinalTokens: [] };
}

/** Appends a pause marker unless the transcript already ends with one. */
export function withPauseMarker(finalTokens: FinalTokens): FinalTokens {
  const last = finalTokens.at(-1);
  return last && isPauseMarker(last) ? finalTokens : finalTokens.append([{ pause: true }]);
}

/** The tokens a saved transcript keeps: no pause markers. */
export const savedTokens = (entries: Iterable<LiveEntry>): SttToken[] => {
  const out: SttToken[] = [];
  for (const e of entries) if (!isPauseMarker(e)) out.push(e);
  return out;
};
