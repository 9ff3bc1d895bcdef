// The running session's live text, kept scrolled to its newest line.
import { Box, ScrollArea, SimpleGrid, Stack, Text } from "@mantine/core";
import { useEffect, useRef } from "react";
import { useRecording } from "../../services/recording/RecordingContext";
import type { SessionType } from "../../services/recording/types";
import { isTranslated, liveParagraphs, type LiveParagraph } from "./liveText";

function Paragraphs({ paragraphs, empty }: { paragraphs: LiveParagraph[]; empty: string }) {
  if (!paragraphs.length) return <Text c="dimmed">{empty}</Text>;
  return (
    <Stack gap="sm">
      {paragraphs.map((p, i) => (
        <Box key={i}>
          {p.speaker && (
            <Text size="xs" c="dimmed" fw={600}>
              {`Speaker ${p.speaker}`}
            </Text>
          )}
          <Text data-testid="live-text">
            {p.text.trimStart()}
            <Text span c="dimmed">
              {p.provisional}
            </Text>
          </Text>
        </Box>
      ))}
    </Stack>
  );
}

export function LiveTranscriptView({ type }: { type: SessionType }) {
  const { finalTokens, nonFinalTokens, recorderState } = useRecording();
  const viewport = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const v = viewport.current;
    if (v) v.scrollTop = v.scrollHeight;
  }, [finalTokens, nonFinalTokens]);
  const empty = recorderState === "paused" ? "Paused." : "Listening...";
  return (
    <ScrollArea h="100%" viewportRef={viewport}>
      {type === "translation" ? (
        <SimpleGrid cols={2} spacing="lg">
          <Paragraphs paragraphs={liveParagraphs(finalTokens, nonFinalTokens, (t) => !isTranslated(t))} empty={empty} />
          <Paragraphs paragraphs={liveParagraphs(finalTokens, nonFinalTokens, isTranslated)} empty="" />
        </SimpleGrid>
      ) : (
        <Paragraphs paragraphs={liveParagraphs(finalTokens, nonFinalTokens)} empty={empty} />
      )}
    </ScrollArea>
  );
}
