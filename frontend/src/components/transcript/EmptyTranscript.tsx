import { Text } from "@mantine/core";

export function EmptyTranscript() {
  return (
    <Text c="dimmed" fs="italic">
      This transcription is empty
    </Text>
  );
}
