// The frame of the Transcribe and Translate pages: the live text while a session runs, and the
// record and upload buttons at the bottom.
import { Box, Center, Group, Stack, Text, Title } from "@mantine/core";
import { ExtraContextPanel } from "../../components/recording/ExtraContextPanel";
import { RecordButton } from "../../components/recording/RecordButton";
import { UploadFileButton } from "../../components/recording/UploadFileButton";
import { useRecording } from "../../services/recording/RecordingContext";
import type { SessionType } from "../../services/recording/types";
import { LiveTranscriptView } from "./LiveTranscriptView";

const TITLES: Record<SessionType, { title: string; hint: string }> = {
  transcription: { title: "Transcribe", hint: "Record a conversation or meeting and get its transcript." },
  translation: { title: "Translate", hint: "Record a conversation and follow its translation live." },
};

export function LiveSessionPage({ type }: { type: SessionType }) {
  const { isRecording, isUploading } = useRecording();
  const { title, hint } = TITLES[type];
  return (
    <Stack h="100%" p="lg" gap="md">
      <Title order={2}>{title}</Title>
      <Box style={{ flex: 1, minHeight: 0 }}>
        {isRecording ? (
          <LiveTranscriptView type={type} />
        ) : (
          <Center h="100%">
            <Text c="dimmed">{isUploading ? "Uploading..." : hint}</Text>
          </Center>
        )}
      </Box>
      {!isUploading && <ExtraContextPanel />}
      <Group justify="center" gap="lg">
        <RecordButton type={type} />
        {!isRecording && <UploadFileButton type={type} />}
      </Group>
    </Stack>
  );
}
