// Which words of a chunk have been played, are being played, or are still to come.
import type { SttToken } from "../../services/api/types";

/** Tolerance on both sides of a word: played once it ended this long ago, current from this long before its start. */
export const HIGHLIGHT_TOLERANCE_MS = 75;

/** One letter per token: "p" played, "c" current, "u" upcoming. */
export type PlaybackClasses = string;

export function playbackClasses(tokens: ReadonlyArray<SttToken>, positionMs: number, isPlaying: boolean): PlaybackClasses {
  if (!isPlaying && positionMs === 0) return "p".repeat(tokens.length);
  let classes = "";
  let leading = true;
  for (const token of tokens) {
    if (leading && token.end_ms !== undefined && token.end_ms < positionMs - HIGHLIGHT_TOLERANCE_MS) {
      classes += "p";
      continue;
    }
    leading = false;
    const timed = token.start_ms !== undefined && token.end_ms !== undefined;
    classes += timed && positionMs >= (token.start_ms as number) - HIGHLIGHT_TOLERANCE_MS ? "c" : "u";
  }
  return classes;
}

/** The tokens' texts as shown: in order, leading white space removed from the first non-empty one. */
export function shownTexts(tokens: ReadonlyArray<SttToken>): string[] {
  const texts = tokens.map((t) => t.text);
  const first = texts.findIndex((t) => t !== "");
  if (first >= 0) texts[first] = texts[first].trimStart();
  return texts;
}

/** First start and last end of a chunk's words, when every word has both; else null. */
export function chunkSpan(tokens: ReadonlyArray<SttToken>): { start: number; end: number } | null {
  let start = Infinity;
  let end = -Infinity;
  for (const t of tokens) {
    if (t.start_ms === undefined || t.end_ms === undefined) return null;
    start = Math.min(start, t.start_ms);
    end = Math.max(end, t.end_ms);
  }
  return tokens.length ? { start, end } : null;
}

const ALL_PLAYED_MS = Number.MAX_SAFE_INTEGER;
const NONE_PLAYED_MS = -1;

/**
 * The position a chunk needs to be drawn: the real one near its words, a fixed one for a chunk
 * wholly played or wholly to come, so those chunks are not drawn again at every position update.
 */
export function positionForChunk(span: { start: number; end: number } | null, positionMs: number, isPlaying: boolean): number {
  if (!span || (!isPlaying && positionMs === 0)) return positionMs;
  if (span.end < positionMs - HIGHLIGHT_TOLERANCE_MS) return ALL_PLAYED_MS;
  if (positionMs < span.start - HIGHLIGHT_TOLERANCE_MS) return NONE_PLAYED_MS;
  return positionMs;
}

/**
 * The index of the first chunk holding a word being played, or -1. Only chunks whose span
 * reaches the position (or that have no span) have their words looked at, so a long transcript
 * costs one comparison per chunk.
 */
export function currentChunkIndex(
  chunks: ReadonlyArray<{ tokens: ReadonlyArray<SttToken> }>,
  spans: ReadonlyArray<{ start: number; end: number } | null>,
  positionMs: number,
  isPlaying: boolean,
): number {
  if (!isPlaying && positionMs === 0) return -1;
  for (let i = 0; i < chunks.length; i++) {
    const span = spans[i];
    if (span && (span.end < positionMs - HIGHLIGHT_TOLERANCE_MS || positionMs < span.start - HIGHLIGHT_TOLERANCE_MS)) continue;
    if (playbackClasses(chunks[i].tokens, positionMs, isPlaying).includes("c")) return i;
  }
  return -1;
}
