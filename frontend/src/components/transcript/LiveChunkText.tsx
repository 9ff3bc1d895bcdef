// One block of a live transcript: final text, then the faint text still being recognised; or
// the separator of a pause.
import { Group, Text } from "@mantine/core";
import { IconPlayerPause } from "@tabler/icons-react";
import { memo } from "react";
import { useAppSelector } from "../../app/hooks";
import type { LiveChunk } from "./transcriptChunks";

const join = (tokens: LiveChunk["tokens"]) => tokens.map((t) => t.text).join("");

export const LiveChunkText = memo(function LiveChunkText({ chunk }: { chunk: LiveChunk }) {
  const fontSize = useAppSelector((s) => s.uiSettings.transcriptionFontSize);
  if (chunk.isPause) {
    return (
      <Group gap={6} my="sm" c="dimmed">
        <IconPlayerPause size={16} />
        <Text size="sm" c="dimmed">
          Transcription paused
        </Text>
      </Group>
    );
  }
  // Separate spans: replacing the non-final tokens redraws only the faint one.
  const final = join(chunk.tokens.filter((t) => t.is_final !== false));
  const pending = join(chunk.tokens.filter((t) => t.is_final === false));
  return (
    <Text component="div" style={{ fontSize, lineHeight: 1.4, userSelect: "text" }}>
      <span>{final}</span>
      <span style={{ opacity: 0.6 }}>{pending}</span>
    </Text>
  );
});
