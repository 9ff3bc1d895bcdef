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
