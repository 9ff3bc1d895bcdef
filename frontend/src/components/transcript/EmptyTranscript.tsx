import { Text } from "@mantine/core";

/** A transcript without words: still being transcribed by the server, or empty for good. */
export function EmptyTranscript({ processing = false }: { processing?: boolean }) {
  return (
    <Text c="dimmed" fs="italic">
      {processing ? "This recording is being transcribed. The transcript appears here when it is ready." : "This transcription is empty"}
    </Text>
  );
}
