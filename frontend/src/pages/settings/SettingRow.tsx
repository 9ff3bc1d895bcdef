// One light-grey row of a settings section: icon, label, dimmed help line, control on the right.
import { Group, Paper, Stack, Text } from "@mantine/core";
import type { ReactNode } from "react";

export function SettingRow({ icon, label, help, children }: { icon: ReactNode; label: string; help?: string; children: ReactNode }) {
  return (
    <Paper radius="sm" p="sm" bg="#F2F3F7">
      <Group justify="space-between" wrap="nowrap" gap="md">
        <Group wrap="nowrap" gap="sm" style={{ flex: 1 }}>
          {icon}
          <Stack gap={0}>
            <Text size="sm" fw={600}>
              {label}
            </Text>
            {help && (
              <Text size="xs" c="dimmed">
                {help}
              </Text>
            )}
          </Stack>
        </Group>
        {children}
      </Group>
    </Paper>
  );
}
