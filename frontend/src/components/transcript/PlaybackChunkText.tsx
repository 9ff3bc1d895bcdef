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

// One word; drawn again only when its own state changes.
const Word = memo(function Word({ text, state }: { text: string; state: string }) {
  return (
    <span className={CLASS_OF[state]} data-word={STATE_OF[state]}>
      {text}
    </span>
  );
});

// Rebuilt only when some word changed state, not on every position update.
const WordRun = memo(function WordRun({ tokens, states }: { tokens: ReadonlyArray<SttToken>; states: PlaybackClasses }) {
  const texts = useMemo(() => shownTexts(tokens), [tokens]);
  // A block whose words are all played (or all to come) is one text: long transcripts keep one
  // node per block instead of one per word, away from the words being played.
  const uniform = states.length > 0 && (states[0] === "p" || states[0] === "u") && !states.includes(states[0] === "p" ? "u" : "p") && !states.includes("c");
  if (uniform) {
    return (
      <Text component="div" className={classes.run}>
        <span className={CLASS_OF[states[0]]} data-word={STATE_OF[states[0]]}>
          {texts.join("")}
        </span>
      </Text>
    );
  }
  return (
    <Text component="div" className={classes.run}>
      {texts.map((text, i) => (
        <Word key={i} text={text} state={states[i]} />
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
