// One text style as a card: colour dot, name, description, example; a custom one can be edited
// or deleted from buttons shown while the pointer is over it.
import { ActionIcon, Box, Group, Paper, Stack, Text, Title } from "@mantine/core";
import { IconPencil, IconTrash } from "@tabler/icons-react";
import { useState } from "react";
import type { TextStyle } from "../../services/settings/textStyles";
import { palette } from "../../utils/palette";

interface Props {
  style: TextStyle;
  selected: boolean;
  onSelect: () => void;
  onEdit?: () => void;
  onDelete?: () => void;
}

export function StyleCard({ style, selected, onSelect, onEdit, onDelete }: Props) {
  const [hovered, setHovered] = useState(false);
  const border = selected || hovered ? palette.primary[500] : palette.neutral.darkBlue;
  return (
    <Paper
      role="radio"
      aria-checked={selected}
      aria-label={style.name}
      tabIndex={0}
      h={256}
      radius="md"
      p="md"
      bg="white"
      onClick={onSelect}
      onKeyDown={(e) => {
        if (e.key === "Enter" || e.key === " ") onSelect();
      }}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      style={{ border: `2px solid ${border}`, cursor: "pointer", position: "relative", overflow: "hidden" }}
    >
      <Box pos="absolute" top={12} right={12} w={12} h={12} style={{ borderRadius: "50%", background: style.color }} />
      <Stack gap={6}>
        <Title order={3} lineClamp={1} pr={20}>
          {style.name}
        </Title>
        <Text size="sm" c="dimmed">
          {style.isCustom ? "Custom created style" : style.description}
        </Text>
        <Text size="sm" lineClamp={5} style={{ whiteSpace: "pre-wrap" }}>
          {style.example}
        </Text>
      </Stack>
      {style.isCustom && hovered && (
        <Group gap={4} pos="absolute" bottom={10} right={10}>
          <ActionIcon
            variant="light"
            aria-label={`Edit ${style.name}`}
            onClick={(e) => {
              e.stopPropagation();
              onEdit?.();
            }}
          >
            <IconPencil size={16} />
          </ActionIcon>
          <ActionIcon
            variant="light"
            color="red"
            aria-label={`Delete ${style.name}`}
            onClick={(e) => {
              e.stopPropagation();
              onDelete?.();
            }}
          >
            <IconTrash size={16} />
          </ActionIcon>
        </Group>
      )}
    </Paper>
  );
}
