import { Group, Text } from "@mantine/core";
import { IconMicrophone } from "@tabler/icons-react";
import { useAppServices } from "../../app/appServices";

const noDevice = () => null;

export function ActiveDeviceLabel() {
  const label = (useAppServices().useActiveDeviceLabel ?? noDevice)();
  if (!label) return null;
  return (
    // The one part of the title bar that gives way when the window is narrow: it shrinks, its
    // name cut short, and the whole name shows on hover.
    <Group gap={4} wrap="nowrap" maw={220} miw={0} c="dimmed" title={label} style={{ flexShrink: 1 }}>
      <IconMicrophone size={14} style={{ flexShrink: 0 }} />
      <Text size="xs" c="dimmed" truncate style={{ minWidth: 0 }}>
        {label}
      </Text>
    </Group>
  );
}
