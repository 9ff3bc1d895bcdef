// The live translation of a running translation session, in the chosen columns.
import { Box, Group, Stack, Text } from "@mantine/core";
import { useAppSelector } from "../../app/hooks";
import { languageDisplayName } from "../../components/transcript/transcriptText";
import { useStickToBottom } from "../../hooks/useStickToBottom";
import { useLiveTranscript, useRecording } from "../../services/recording/RecordingContext";
import { LiveTranslationList } from "./LiveTranslationList";

export function LiveTranslationPanel() {
  const { translationConfig } = useRecording();
  const { finalTokens, nonFinalTokens } = useLiveTranscript();
  const view = useAppSelector((s) => s.uiSettings.translationView);
  const { viewportRef, handleScroll } = useStickToBottom([finalTokens, nonFinalTokens]);
  const twoWay = translationConfig.type === "two_way";
  const left = twoWay ? languageDisplayName(translationConfig.language_a) : "Transcription";
  const right = languageDisplayName(twoWay ? translationConfig.language_b : translationConfig.target_language);
  return (
    <Stack h="100%" gap="xs" style={{ minHeight: 0 }}>
      <Group grow gap="md">
        {view !== "translation" && (
          <Text size="xs" c="dimmed" fw={600}>
            {left}
          </Text>
        )}
        {view !== "source" && (
          <Text size="xs" c="dimmed" fw={600}>
            {right}
          </Text>
        )}
      </Group>
      <Box ref={viewportRef} onScroll={handleScroll} style={{ flex: 1, minHeight: 0, overflowY: "auto" }}>
        <LiveTranslationList
          mode={translationConfig.type}
          finalTokens={finalTokens}
          nonFinalTokens={nonFinalTokens}
          languageA={twoWay ? translationConfig.language_a : undefined}
          languageB={twoWay ? translationConfig.language_b : undefined}
          view={view}
          scrollRef={viewportRef}
        />
      </Box>
    </Stack>
  );
}
