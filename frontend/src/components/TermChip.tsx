// A dictionary term as a small rounded chip, optionally with a remove button.
import { CloseButton, Group, Text } from "@mantine/core";
import { palette } from "../utils/palette";

export function TermChip({ term, onRemove }: { term: string; onRemove?: (term: string) => void }) {
  return (
    <Group
      gap={2}
      wrap="nowrap"
      h={28}
      px={10}
      data-testid="term-chip"
      style={{ borderRadius: 14, background: palette.primary[50], color: palette.primary[750], maxWidth: 240 }}
    >
      <Text size="sm" truncate="end">
        {term}
      </Text>
      {onRemove && <CloseButton size="xs" aria-label={`Remove ${term}`} onClick={() => onRemove(term)} />}
    </Group>
  );
}
