// The active microphone's name, small and dimmed.
import { Group, Text } from "@mantine/core";
import { IconMicrophone } from "@tabler/icons-react";
import { useActiveDeviceLabel } from "./DeviceMonitorProvider";

export function ActiveDeviceLabel() {
  const label = useActiveDeviceLabel();
  if (!label) return null;
  return (
    <Group gap={4} wrap="nowrap" maw={220}>
      <IconMicrophone size={12} />
      <Text size="xs" c="dimmed" truncate>
        {label}
      </Text>
    </Group>
  );
}
