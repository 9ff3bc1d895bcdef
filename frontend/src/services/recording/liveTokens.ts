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

/** Takes in one message's tokens: finals appended, non-finals replacing the tail. */
export function ingestTokens(current: LiveTranscript, tokens: SttToken[]): LiveTranscript {
  const finals = tokens.filter((t) => t.is_final);
  return { finalTokens: current.finalTokens.append(finals), nonFinalTokens: tokens.filter((t) => !t.is_final) };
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
