// The text of one stored block with the word being played highlighted. Every word stays where
// it stands and carries its own state (played, current, upcoming), so a word without times
// never moves after later words.
import { Text } from "@mantine/core";
import { memo, useMemo } from "react";
import type { SttToken } from "../../services/api/types";
import classes from "./PlaybackChunkText.module.css";
import { playbackClasses, shownTexts, type PlaybackClasses } from "./playbackHighlight";
import type { StoredChunk } from "./transcriptChunks";

interface Props {
  chunk: StoredChunk;
  positionMs: number;
  isPlaying: boolean;
  /** False for a translation column: plain text, no highlight. */
  isSourceLanguage?: boolean;
}

const CLASS_OF: Record<string, string | undefined> = { p: undefined, c: classes.current, u: classes.upcoming };
const STATE_OF: Record<string, string> = { p: "played", c: "current", u: "upcoming" };

// Rebuilt only when some word changed state, not on every position update.
const WordRun = memo(function WordRun({ tokens, states }: { tokens: ReadonlyArray<SttToken>; states: PlaybackClasses }) {
  const texts = useMemo(() => shownTexts(tokens), [tokens]);
  return (
    <Text component="div" className={classes.run}>
      {texts.map((text, i) => (
        <span key={i} className={CLASS_OF[states[i]]} data-word={STATE_OF[states[i]]}>
          {text}
        </span>
      ))}
    </Text>
  );
});

export const PlaybackChunkText = memo(function PlaybackChunkText({ chunk, positionMs, isPlaying, isSourceLanguage = true }: Props) {
  if (!isSourceLanguage) {
    return (
      <Text component="div" className={classes.run}>
        {chunk.tokens
          .map((t) => t.text)
          .join("")
          .trimStart()}
      </Text>
    );
  }
  return <WordRun tokens={chunk.tokens} states={playbackClasses(chunk.tokens, positionMs, isPlaying)} />;
});
