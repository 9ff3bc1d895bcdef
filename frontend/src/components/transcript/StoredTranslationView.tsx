// A kept translation in two columns with a language heading and a Copy button over each.
import { Box, Button, Grid, Group, Text } from "@mantine/core";
import { IconCopy } from "@tabler/icons-react";
import { memo, useMemo, useRef } from "react";
import { writeText } from "../../platform/clipboard";
import type { TranscriptionRecord } from "../../services/api/types";
import { ActionPopover } from "../ActionPopover";
import { useAudioPlayerContext } from "../audioPlayer/audioPlayerContext";
import { EmptyTranscript } from "./EmptyTranscript";
import { isProcessing } from "./processing";
import { PlaybackChunkText } from "./PlaybackChunkText";
import { SpeakerBadge } from "./SpeakerBadge";
import { pairStoredTranslation, pairStoredTwoWayTranslation, type StoredChunk } from "./transcriptChunks";
import { buildTranscriptCopyText, languageDisplayName, speakerDisplayName, translationColumnLanguages, translationParameters } from "./transcriptText";
import { chunkSpan, currentChunkIndex, positionForChunk } from "./playbackHighlight";
import { StoredRowList } from "./StoredRowList";
import { useStoredRows } from "./useStoredRows";

type Record_ = Pick<TranscriptionRecord, "tokens" | "speaker_names" | "parameters"> & Partial<Pick<TranscriptionRecord, "async_transcription_status">>;

/** The rows of a translation record: by speaker turn, placed by language in two-way mode. */
export function translationRows(record: Record_) {
  const t = translationParameters(record);
  const tokens = record.tokens ?? [];
  if (t?.type === "two_way") return pairStoredTwoWayTranslation(tokens, String(t.language_a ?? ""), String(t.language_b ?? ""));
  return pairStoredTranslation(tokens);
}

// Kept apart from the rows so that position updates never gather a column's tokens again.
const ColumnHeading = memo(function ColumnHeading({ language, chunks, speakerNames }: { language: string; chunks: StoredChunk[]; speakerNames: Record_["speaker_names"] }) {
  const tokens = useMemo(() => chunks.flatMap((c) => c.tokens), [chunks]);
  const empty = tokens.length === 0;
  return (
    <Group justify="space-between" mb="xs">
      <Text size="sm" c="dimmed">
        {languageDisplayName(language)}
      </Text>
      {/* A column with nothing in it has nothing to copy: the button is off instead of saying "Copied". */}
      <ActionPopover successMessage="Copied" disabled={empty} onAction={() => writeText(buildTranscriptCopyText({ finalTokens: tokens, speakerNames }))}>
        <Button size="compact-sm" variant="subtle" color="gray" leftSection={<IconCopy size={14} />} disabled={empty}>
          Copy
        </Button>
      </ActionPopover>
    </Group>
  );
});

export function StoredTranslationView({ record }: { record: Record_ }) {
  const { currentTime, isPlaying } = useAudioPlayerContext();
  const { chunks, translatedChunks } = useMemo(() => translationRows(record), [record]);
  const spans = useMemo(() => chunks.map((c) => chunkSpan(c.tokens)), [chunks]);
  const { from, to } = translationColumnLanguages(record);
  const positionMs = currentTime * 1000;
  const rowCount = Math.max(chunks.length, translatedChunks.length);
  const currentIndex = useMemo(() => currentChunkIndex(chunks, spans, positionMs, isPlaying), [chunks, spans, positionMs, isPlaying]);
  const viewRef = useRef<HTMLDivElement>(null);
  const { virtualizer } = useStoredRows(viewRef, { count: rowCount, currentIndex });
  const names = record.speaker_names;

  const cell = (chunk: StoredChunk | undefined, index: number, source: boolean) =>
    chunk && chunk.tokens.length > 0 ? (
      <>
        <SpeakerBadge speakerNumber={chunk.speaker} speakerName={chunk.speaker ? speakerDisplayName(chunk.speaker, names) : undefined} />
        <PlaybackChunkText chunk={chunk} positionMs={source ? positionForChunk(spans[index] ?? null, positionMs, isPlaying) : 0} isPlaying={isPlaying} isSourceLanguage={source} />
      </>
    ) : null;
  const row = (i: number) => (
    <Grid gap="xl" pb="xs">
      <Grid.Col span={6}>{cell(chunks[i], i, true)}</Grid.Col>
      <Grid.Col span={6}>{cell(translatedChunks[i], i, false)}</Grid.Col>
    </Grid>
  );

  return (
    <Box data-testid="stored-translation">
      <Grid gap="xl">
        <Grid.Col span={6}>
          <ColumnHeading language={from} chunks={chunks} speakerNames={names} />
        </Grid.Col>
        <Grid.Col span={6}>
          <ColumnHeading language={to} chunks={translatedChunks} speakerNames={names} />
        </Grid.Col>
      </Grid>
      <div ref={viewRef}>{rowCount === 0 ? <EmptyTranscript processing={isProcessing(record)} /> : <StoredRowList virtualizer={virtualizer} row={row} />}</div>
    </Box>
  );
}
