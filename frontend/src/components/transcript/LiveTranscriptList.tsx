// The live transcript of a session as a virtualised list of speaker blocks: only the rows in
// view are built, each first estimated and then measured.
import { Box } from "@mantine/core";
import { useVirtualizer } from "@tanstack/react-virtual";
import { useMemo, useRef, type RefObject } from "react";
import { LiveChunkText } from "./LiveChunkText";
import { SpeakerBadge } from "./SpeakerBadge";
import { groupLiveTokens, type LiveEntry } from "./transcriptChunks";

const ESTIMATED_ROW_PX = 80;

interface Props {
  /** Final tokens followed by non-final ones; pause markers allowed. */
  tokens: ReadonlyArray<LiveEntry>;
  /** The enclosing scroll viewport, when the page scrolls the list itself; else the list scrolls. */
  scrollRef?: RefObject<HTMLElement | null>;
}

export function LiveTranscriptList({ tokens, scrollRef }: Props) {
  const chunks = useMemo(() => groupLiveTokens(tokens), [tokens]);
  const ownScroll = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: chunks.length,
    getScrollElement: () => (scrollRef ? scrollRef.current : ownScroll.current),
    estimateSize: () => ESTIMATED_ROW_PX,
  });

  const list = (
    <div data-testid="live-transcript" style={{ height: virtualizer.getTotalSize(), position: "relative", width: "100%" }}>
      {virtualizer.getVirtualItems().map((row) => {
        const chunk = chunks[row.index];
        return (
          <div key={row.key} data-index={row.index} ref={virtualizer.measureElement} style={{ position: "absolute", top: 0, left: 0, width: "100%", transform: `translateY(${row.start}px)` }}>
            <Box pb="md">
              <SpeakerBadge speakerNumber={chunk.speaker} />
              <LiveChunkText chunk={chunk} />
            </Box>
          </div>
        );
      })}
    </div>
  );
  if (scrollRef) return list;
  return (
    <div ref={ownScroll} style={{ height: "100%", overflowY: "auto" }}>
      {list}
    </div>
  );
}
