// The rows of a live translation: the original (or language A) on the left, the translation (or
// language B) on the right, one speaker block per cell, virtualised and anchored to the bottom.
// A long block comes in pieces (see components/transcript/liveRows), without a new badge.
import { Box, Text } from "@mantine/core";
import { useVirtualizer } from "@tanstack/react-virtual";
import { useCallback, type RefObject } from "react";
import { LiveChunkText } from "../../components/transcript/LiveChunkText";
import { pairedRows, type LiveRows, type PairedRow } from "../../components/transcript/liveRows";
import { SpeakerBadge } from "../../components/transcript/SpeakerBadge";
import type { LiveChunk, LiveEntry } from "../../components/transcript/transcriptChunks";
import { useLiveRows } from "../../components/transcript/useLiveRows";
import type { SttToken } from "../../services/api/types";
import type { AppendList } from "../../utils/appendList";
import type { TranslationView } from "../../state/uiSettings";
import { palette } from "../../utils/palette";

const ESTIMATED_ROW_PX = 80;

interface Props {
  mode: "one_way" | "two_way";
  finalTokens: AppendList<LiveEntry>;
  nonFinalTokens: ReadonlyArray<SttToken>;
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
      {chunk.speaker && !chunk.continues && <SpeakerBadge speakerNumber={chunk.speaker} />}
      <LiveChunkText chunk={chunk} />
    </>
  );
}

/** Whether a translation has arrived: the first right cell with words (rows, not tokens, are scanned). */
function startedAt(rows: LiveRows<PairedRow>): boolean {
  for (let i = 0; i < rows.count; i++) {
    const cell = rows.at(i)!.right;
    if (!cell.isPause && cell.tokens.length > 0) return true;
  }
  return false;
}

export function LiveTranslationList({ mode, finalTokens, nonFinalTokens, languageA = "", languageB = "", view, scrollRef }: Props) {
  const twoWay = mode === "two_way";
  const make = useCallback(() => pairedRows(twoWay ? { a: languageA, b: languageB } : null), [twoWay, languageA, languageB]);
  const rows = useLiveRows(make, twoWay ? `two_way ${languageA} ${languageB}` : "one_way", finalTokens, nonFinalTokens);
  // Until a translation arrives, the first right cell says where it will appear.
  const translationStarted = startedAt(rows);
  const virtualizer = useVirtualizer({ count: rows.count, getScrollElement: () => scrollRef.current, estimateSize: () => ESTIMATED_ROW_PX });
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
              <Cell chunk={rows.at(row.index)?.left} />
            </Box>
          )}
          {showRight && (
            <Box w={both ? "50%" : "100%"} pl={both ? "md" : 0} pb="md" style={both ? { borderLeft: `1px solid ${palette.neutral.lightBlue}` } : undefined}>
              <Cell chunk={rows.at(row.index)?.right} placeholder={row.index === 0 && !translationStarted} />
            </Box>
          )}
        </div>
      ))}
    </div>
  );
}
