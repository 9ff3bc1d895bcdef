// The live transcript of a session as a virtualised list of speaker blocks: only the rows in
// view are built, each first estimated and then measured. A long block comes in pieces (see
// ./liveRows), the pieces after the first without a new badge.
import { Box } from "@mantine/core";
import { useVirtualizer } from "@tanstack/react-virtual";
import { useRef, type RefObject } from "react";
import type { SttToken } from "../../services/api/types";
import type { AppendList } from "../../utils/appendList";
import { LiveChunkText } from "./LiveChunkText";
import { transcriptRows } from "./liveRows";
import { SpeakerBadge } from "./SpeakerBadge";
import type { LiveEntry } from "./transcriptChunks";
import { useLiveRows } from "./useLiveRows";

const ESTIMATED_ROW_PX = 80;

interface Props {
  /** The session's final entries (pause markers allowed), then its non-final tail. */
  finalTokens: AppendList<LiveEntry>;
  nonFinalTokens: ReadonlyArray<SttToken>;
  /** The enclosing scroll viewport, when the page scrolls the list itself; else the list scrolls. */
  scrollRef?: RefObject<HTMLElement | null>;
}

export function LiveTranscriptList({ finalTokens, nonFinalTokens, scrollRef }: Props) {
  const rows = useLiveRows(transcriptRows, "transcript", finalTokens, nonFinalTokens);
  const ownScroll = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: rows.count,
    getScrollElement: () => (scrollRef ? scrollRef.current : ownScroll.current),
    estimateSize: () => ESTIMATED_ROW_PX,
  });

  const list = (
    <div data-testid="live-transcript" style={{ height: virtualizer.getTotalSize(), position: "relative", width: "100%" }}>
      {virtualizer.getVirtualItems().map((item) => {
        const chunk = rows.at(item.index)!.chunk;
        const goesOn = rows.at(item.index + 1)?.chunk.continues === true;
        return (
          <div key={item.key} data-index={item.index} ref={virtualizer.measureElement} style={{ position: "absolute", top: 0, left: 0, width: "100%", transform: `translateY(${item.start}px)` }}>
            <Box pb={goesOn ? "xs" : "md"}>
              {!chunk.continues && <SpeakerBadge speakerNumber={chunk.speaker} />}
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
