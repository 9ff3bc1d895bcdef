// A kept transcript in one column: speaker blocks with the played word highlighted and followed.
import { Box, Stack } from "@mantine/core";
import { useMemo, useRef } from "react";
import type { TranscriptionRecord } from "../../services/api/types";
import { useAudioPlayerContext } from "../audioPlayer/audioPlayerContext";
import { EmptyTranscript } from "./EmptyTranscript";
import { PlaybackChunkText } from "./PlaybackChunkText";
import { SpeakerBadge } from "./SpeakerBadge";
import { groupStoredTokens } from "./transcriptChunks";
import { speakerDisplayName } from "./transcriptText";
import { useFollowPlayback } from "./useFollowPlayback";

export function StoredTranscriptView({ record }: { record: Pick<TranscriptionRecord, "tokens" | "speaker_names"> }) {
  const { currentTime, isPlaying } = useAudioPlayerContext();
  const chunks = useMemo(() => groupStoredTokens(record.tokens ?? []), [record.tokens]);
  const viewRef = useRef<HTMLDivElement>(null);
  useFollowPlayback(viewRef, { stopOnTouch: true });
  const positionMs = currentTime * 1000;

  return (
    <Box ref={viewRef} data-testid="stored-transcript">
      {chunks.length === 0 ? (
        <EmptyTranscript />
      ) : (
        <Stack gap="xs">
          {chunks.map((chunk) => (
            <div key={chunk.id}>
              <SpeakerBadge speakerNumber={chunk.speaker} speakerName={chunk.speaker ? speakerDisplayName(chunk.speaker, record.speaker_names) : undefined} />
              <PlaybackChunkText chunk={chunk} positionMs={positionMs} isPlaying={isPlaying} />
            </div>
          ))}
        </Stack>
      )}
    </Box>
  );
}
