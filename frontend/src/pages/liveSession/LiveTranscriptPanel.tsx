// The live transcript of a running transcription session, following its newest words.
import { Box, Stack, Text } from "@mantine/core";
import { useMemo } from "react";
import { LiveTranscriptList } from "../../components/transcript/LiveTranscriptList";
import { useStickToBottom } from "../../hooks/useStickToBottom";
import { useLiveTranscript } from "../../services/recording/RecordingContext";

export function LiveTranscriptPanel() {
  const { finalTokens, nonFinalTokens } = useLiveTranscript();
  const tokens = useMemo(() => [...finalTokens, ...nonFinalTokens], [finalTokens, nonFinalTokens]);
  const { viewportRef, handleScroll } = useStickToBottom([finalTokens, nonFinalTokens]);
  return (
    <Stack h="100%" gap="xs" style={{ minHeight: 0 }}>
      {tokens.length === 0 && <Text c="dimmed">Transcribed text will appear here...</Text>}
      <Box ref={viewportRef} onScroll={handleScroll} style={{ flex: 1, minHeight: 0, overflowY: "auto" }}>
        <LiveTranscriptList tokens={tokens} scrollRef={viewportRef} />
      </Box>
    </Stack>
  );
}
