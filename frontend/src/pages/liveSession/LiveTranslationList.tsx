// The rows of a live translation: the original (or language A) on the left, the translation (or
// language B) on the right, one speaker block per cell, virtualised and anchored to the bottom.
import { Box, Text } from "@mantine/core";
import { useVirtualizer } from "@tanstack/react-virtual";
import { useMemo, type RefObject } from "react";
import { LiveChunkText } from "../../components/transcript/LiveChunkText";
import { SpeakerBadge } from "../../components/transcript/SpeakerBadge";
import { pairLiveTranslation, pairLiveTwoWayTranslation, type LiveChunk, type LiveEntry } from "../../components/transcript/transcriptChunks";
import type { TranslationView } from "../../state/uiSettings";
import { palette } from "../../utils/palette";

const ESTIMATED_ROW_PX = 80;

interface Props {
  mode: "one_way" | "two_way";
  tokens: ReadonlyArray<LiveEntry>;
  languageA?: string;
  languageB?: string;
  view: TranslationView;
  scrollRef: RefObject<HTMLElement | null>;
}

function Cell({ chunk, placeholder }: { chunk: LiveChunk | undefined; placeholder?: boolean }) {
  if (placeholder) return <Text c="dimmed">Translation will appear here...</Text>;
  if (!chunk) return null;
  return (
    <>
      {chunk.speaker && <SpeakerBadge speakerNumber={chunk.speaker} />}
      <LiveChunkText chunk={chunk} />
    </>
  );
}

export function LiveTranslationList({ mode, tokens, languageA = "", languageB = "", view, scrollRef }: Props) {
  const paired = useMemo(
    () => (mode === "two_way" ? pairLiveTwoWayTranslation(tokens, languageA, languageB) : pairLiveTranslation(tokens)),
    [mode, tokens, languageA, languageB],
  );
  const rows = Math.max(paired.chunks.length, paired.translatedChunks.length);
  const translationStarted = paired.translatedChunks.some((c) => !c.isPause && c.tokens.length > 0);
  const virtualizer = useVirtualizer({ count: rows, getScrollElement: () => scrollRef.current, estimateSize: () => ESTIMATED_ROW_PX });
  const showLeft = view !== "translation";
  const showRight = view !== "source";
  const both = showLeft && showRight;

  return (
    <div data-testid="live-transcript" style={{ height: virtualizer.getTotalSize(), position: "relative", width: "100%" }}>
      {virtualizer.getVirtualItems().map((row) => (
        <div
          key={row.key}
          data-index={row.index}
          ref={virtualizer.measureElement}
          style={{ position: "absolute", top: 0, left: 0, width: "100%", transform: `translateY(${row.start}px)`, display: "flex" }}
        >
          {showLeft && (
            <Box w={both ? "50%" : "100%"} pr={both ? "md" : 0} pb="md">
              <Cell chunk={paired.chunks[row.index]} />
            </Box>
          )}
          {showRight && (
            <Box w={both ? "50%" : "100%"} pl={both ? "md" : 0} pb="md" style={both ? { borderLeft: `1px solid ${palette.neutral.lightBlue}` } : undefined}>
              <Cell chunk={paired.translatedChunks[row.index]} placeholder={row.index === 0 && !translationStarted} />
            </Box>
          )}
        </div>
      ))}
    </div>
  );
}
