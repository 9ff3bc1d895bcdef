// Grouping of recognised tokens into the blocks and two-column rows the transcript views show.
// Pure functions: recomputed whenever a token list changes, never stored.
import type { SttToken } from "../../services/api/types";
import { buildRows, END_MARKER, pairedRows, sideByStatus, transcriptRows, type LiveChunk, type LiveEntry, type PairedRow, type Side } from "./liveRows";

export { END_MARKER, isPauseMarker, type LiveChunk, type LiveEntry, type PauseMarker } from "./liveRows";

/** One block of a stored transcript; the two chunks of a row share their id. */
export interface StoredChunk {
  id: number;
  tokens: SttToken[];
  /** The speaker label, or "" when the tokens carry none. */
  speaker: string;
}

/** Entry i of both lists forms row i: original (or language A) left, translation right. */
export interface Paired<T> {
  chunks: T[];
  translatedChunks: T[];
}


const isEndMarker = (token: SttToken) => token.text === END_MARKER;
const isTranslation = (token: SttToken) => token.translation_status === "translation";

export function groupLiveTokens(entries: ReadonlyArray<LiveEntry>): LiveChunk[] {
  return buildRows(transcriptRows(false), entries).map((row) => row.chunk);
}

const paired = (rows: PairedRow[]): Paired<LiveChunk> => ({ chunks: rows.map((r) => r.left), translatedChunks: rows.map((r) => r.right) });

export function pairLiveTranslation(entries: ReadonlyArray<LiveEntry>): Paired<LiveChunk> {
  return paired(buildRows(pairedRows(null, false), entries));
}

export function pairLiveTwoWayTranslation(entries: ReadonlyArray<LiveEntry>, languageA: string, languageB: string): Paired<LiveChunk> {
  return paired(buildRows(pairedRows({ a: languageA, b: languageB }, false), entries));
}

export function groupStoredTokens(tokens: ReadonlyArray<SttToken>): StoredChunk[] {
  const chunks: StoredChunk[] = [];
  let open: StoredChunk = { id: 0, tokens: [], speaker: "" };
  let current: string | undefined;
  let nextId = 1;
  for (const token of tokens) {
    if (isEndMarker(token)) continue;
    if (token.speaker !== current) {
      chunks.push(open);
      current = token.speaker;
      open = { id: nextId++, tokens: [], speaker: token.speaker ?? "" };
    }
    open.tokens.push(token);
  }
  chunks.push(open);
  return chunks.filter((c) => c.tokens.length > 0);
}

// Rows of a stored translation, one per speaker turn: a turn starts with an original (or
// untranslated) token of another speaker; translations join the turn they follow.
function pairStoredByTurn(tokens: ReadonlyArray<SttToken>, sideOf: (token: SttToken) => Side): Paired<StoredChunk> {
  const left: StoredChunk[] = [];
  const right: StoredChunk[] = [];
  let current: string | undefined;
  const newPair = (speaker: string | undefined) => {
    const id = left.length;
    left.push({ id, tokens: [], speaker: speaker ?? "" });
    right.push({ id, tokens: [], speaker: speaker ?? "" });
  };
  for (const token of tokens) {
    if (isEndMarker(token)) continue;
    if (!left.length || (!isTranslation(token) && token.speaker !== current)) {
      current = token.speaker;
      newPair(current);
    }
    const side = sideOf(token);
    if (side !== "right") left[left.length - 1].tokens.push(token);
    if (side !== "left") right[right.length - 1].tokens.push(token);
  }
  const chunks: StoredChunk[] = [];
  const translatedChunks: StoredChunk[] = [];
  left.forEach((l, i) => {
    if (l.tokens.length || right[i].tokens.length) {
      chunks.push(l);
      translatedChunks.push(right[i]);
    }
  });
  return { chunks, translatedChunks };
}

export function pairStoredTranslation(tokens: ReadonlyArray<SttToken>): Paired<StoredChunk> {
  return pairStoredByTurn(tokens, sideByStatus);
}

/**
 * Rows of a stored two-way translation. A token goes left when its language is not language B
 * (or, without a language, when it is not a translation), right when its language is not
 * language A (or, without a language, when it is a translation or untranslated); a token of a
 * third language, or with no language field at all, shows in both columns. Rows follow the
 * speaker turns of the token stream, so a turn whose translation is missing leaves one blank
 * cell instead of moving every later row.
 */
export function pairStoredTwoWayTranslation(tokens: ReadonlyArray<SttToken>, languageA: string, languageB: string): Paired<StoredChunk> {
  return pairStoredByTurn(tokens, (token) => {
    const language = token.language;
    const status = token.translation_status;
    const goesLeft = language === null ? status !== "translation" : language !== languageB;
    const goesRight = language === null ? status === "translation" || status === "none" : language !== languageA;
    if (goesLeft && goesRight) return "both";
    return goesLeft ? "left" : goesRight ? "right" : "both";
  });
}
