// A kept transcript in one column: speaker blocks with the played word highlighted and followed.
// Only the blocks on screen are drawn, so a transcript of hours opens as fast as a short one.
// The blocks are grouped and drawn in a render of their own after the page around them (its
// heading and player) is on screen: the frame that brings a record of hours then carries its
// arrival or its blocks, never both.
import { Box } from "@mantine/core";
import { useDeferredValue, useMemo, useRef } from "react";
import type { TranscriptionRecord } from "../../services/api/types";
import { useAudioPlayerContext } from "../audioPlayer/audioPlayerContext";
import { EmptyTranscript } from "./EmptyTranscript";
import { isProcessing } from "./processing";
import { PlaybackChunkText } from "./PlaybackChunkText";
import { chunkSpan, currentChunkIndex, positionForChunk } from "./playbackHighlight";
import { SpeakerBadge } from "./SpeakerBadge";
import { StoredRowList } from "./StoredRowList";
import { groupStoredTokens } from "./transcriptChunks";
import { speakerDisplayName } from "./transcriptText";
import { useStoredRows } from "./useStoredRows";

const NO_TOKENS: TranscriptionRecord["tokens"] = [];

export function StoredTranscriptView({ record }: { record: Pick<TranscriptionRecord, "tokens" | "speaker_names"> & Partial<Pick<TranscriptionRecord, "async_transcription_status">> }) {
  const { currentTime, isPlaying } = useAudioPlayerContext();
  const tokens = useDeferredValue(record.tokens ?? NO_TOKENS, null);
  const chunks = useMemo(() => (tokens ? groupStoredTokens(tokens) : []), [tokens]);
  const spans = useMemo(() => chunks.map((c) => chunkSpan(c.tokens)), [chunks]);
  const positionMs = currentTime * 1000;
  const currentIndex = useMemo(() => currentChunkIndex(chunks, spans, positionMs, isPlaying), [chunks, spans, positionMs, isPlaying]);
  const viewRef = useRef<HTMLDivElement>(null);
  const { virtualizer } = useStoredRows(viewRef, { count: chunks.length, currentIndex, stopOnTouch: true });

  const row = (index: number) => {
    const chunk = chunks[index];
    return (
      <Box pb="xs">
        <SpeakerBadge speakerNumber={chunk.speaker} speakerName={chunk.speaker ? speakerDisplayName(chunk.speaker, record.speaker_names) : undefined} />
        <PlaybackChunkText chunk={chunk} positionMs={positionForChunk(spans[index], positionMs, isPlaying)} isPlaying={isPlaying} />
      </Box>
    );
  };

  return (
    <Box ref={viewRef} data-testid="stored-transcript">
      {tokens === null ? null : chunks.length === 0 ? <EmptyTranscript processing={isProcessing(record)} /> : <StoredRowList virtualizer={virtualizer} row={row} />}
    </Box>
  );
}
