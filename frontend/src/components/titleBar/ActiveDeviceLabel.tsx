import { Group, Text } from "@mantine/core";
import { IconMicrophone } from "@tabler/icons-react";
import { useAppServices } from "../../app/appServices";

const noDevice = () => null;

export function ActiveDeviceLabel() {
  const label = (useAppServices().useActiveDeviceLabel ?? noDevice)();
  if (!label) return null;
  return (
    <Group gap={4} wrap="nowrap" maw={220} c="dimmed">
      <IconMicrophone size={14} style={{ flexShrink: 0 }} />
      <Text size="xs" c="dimmed" truncate>
        {label}
      </Text>
    </Group>
  );
}
