// Rows to look at while the first answer of a transcription list is on its way.
import { Group, Skeleton, Stack } from "@mantine/core";

export function TranscriptionPagesPlaceholder() {
  return (
    <Stack gap="lg" data-testid="transcriptions-loading">
      {[4, 3, 3].map((rows, g) => (
        <Stack key={g} gap="xs">
          <Skeleton h={12} w={90} />
          {Array.from({ length: rows }, (_, r) => (
            <Group key={r} wrap="nowrap">
              <Skeleton h={48} w={48} radius="md" />
              <Stack gap={6} style={{ flex: 1 }}>
                <Skeleton h={14} w={`${40 + ((r * 17 + g * 11) % 40)}%`} />
                <Skeleton h={10} w={`${30 + ((r * 23 + g * 7) % 50)}%`} />
              </Stack>
            </Group>
          ))}
        </Stack>
      ))}
    </Stack>
  );
}
