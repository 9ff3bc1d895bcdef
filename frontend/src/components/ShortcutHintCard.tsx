// A card telling which shortcut starts voice typing, with its keycaps.
import { Group, Paper, Skeleton, Title } from "@mantine/core";
import { useShortcut } from "../hooks/useShortcut";
import { palette } from "../utils/palette";
import { ShortcutKeycaps } from "./ShortcutKeycaps";

interface Props {
  title?: string;
  backgroundColor?: string;
}

export function ShortcutHintCard({ title = "Start voice typing in any app by holding", backgroundColor = palette.neutral.lightBlue }: Props) {
  const { isLoading } = useShortcut();
  return (
    <Skeleton visible={isLoading} radius="md">
      <Paper radius="md" p="lg" style={{ background: backgroundColor }}>
        <Group justify="space-between" gap="md">
          <Title order={2} size="h4">
            {title}
          </Title>
          <ShortcutKeycaps />
        </Group>
      </Paper>
    </Skeleton>
  );
}
