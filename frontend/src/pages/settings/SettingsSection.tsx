// A bordered card of the settings page: bold title, dimmed description, optional action, content.
import { Box, Group, Paper, Stack, Text } from "@mantine/core";
import type { ReactNode } from "react";
import { palette } from "../../utils/palette";

interface Props {
  title: string;
  description: string;
  action?: ReactNode;
  danger?: boolean;
  children: ReactNode;
}

export function SettingsSection({ title, description, action, danger, children }: Props) {
  const color = danger ? palette.error[500] : undefined;
  return (
    <Paper withBorder radius="md" p="lg" style={danger ? { borderColor: palette.error[500] } : undefined} aria-label={title} component="section">
      <Stack gap="md">
        <Group justify="space-between" align="flex-start" wrap="nowrap">
          <Box style={{ minWidth: 0 }}>
            <Text fw={700} c={color}>
              {title}
            </Text>
            <Text size="sm" c={color ?? "dimmed"}>
              {description}
            </Text>
          </Box>
          {/* The action keeps its whole label; the description wraps beside it. */}
          {action && <Box style={{ flexShrink: 0 }}>{action}</Box>}
        </Group>
        {children}
      </Stack>
    </Paper>
  );
}
