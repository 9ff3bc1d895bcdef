// The live transcript of a running transcription session, following its newest words.
import { Box, Stack, Text } from "@mantine/core";
import { LiveTranscriptList } from "../../components/transcript/LiveTranscriptList";
import { useStickToBottom } from "../../hooks/useStickToBottom";
import { useLiveTranscript } from "../../services/recording/RecordingContext";

export function LiveTranscriptPanel() {
  const { finalTokens, nonFinalTokens } = useLiveTranscript();
  const { viewportRef, handleScroll } = useStickToBottom([finalTokens, nonFinalTokens]);
  return (
    <Stack h="100%" gap="xs" style={{ minHeight: 0 }}>
      {finalTokens.length + nonFinalTokens.length === 0 && <Text c="dimmed">Transcribed text will appear here...</Text>}
      <Box ref={viewportRef} onScroll={handleScroll} style={{ flex: 1, minHeight: 0, overflowY: "auto" }}>
        <LiveTranscriptList finalTokens={finalTokens} nonFinalTokens={nonFinalTokens} scrollRef={viewportRef} />
      </Box>
    </Stack>
  );
}
