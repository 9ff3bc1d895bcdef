// The shared notification helpers (the stack sits bottom right, 440 px wide, at most 5 shown).
import { Button, Group, Text } from "@mantine/core";
import { notifications } from "@mantine/notifications";
import { IconCheck, IconMicrophone, IconX } from "@tabler/icons-react";
import { palette } from "../utils/palette";

export const NOTIFICATION_PROPS = { position: "bottom-right", containerWidth: 440, limit: 5, autoClose: 4000 } as const;
const MIC_NOTIFICATION_MS = 7000;

export function notifySuccess(message: string): void {
  notifications.show({ title: "Success", message, color: palette.success[500], icon: <IconCheck size={18} />, withCloseButton: true, withBorder: true });
}

export function notifyError(message: string): void {
  notifications.show({ title: "Error", message, color: palette.error[500], icon: <IconX size={18} />, withCloseButton: true, withBorder: true });
}

export function notifyDefaultMicChanged(message: string): void {
  notifications.show({
    id: `default-device-changed-${message}`,
    title: "Default mic changed",
    message,
    color: palette.info[500],
    icon: <IconMicrophone size={18} />,
    autoClose: MIC_NOTIFICATION_MS,
  });
}

export function notifyNewMic(name: string, onSwitch: () => void): void {
  const id = `new-device-${name}`;
  notifications.show({
    id,
    title: "New mic detected",
    color: palette.info[500],
    icon: <IconMicrophone size={18} />,
    autoClose: MIC_NOTIFICATION_MS,
    message: (
      <Group justify="space-between" wrap="nowrap" gap="xs">
        <Text size="sm" truncate>
          {name}
        </Text>
        <Button
          size="compact-xs"
          variant="light"
          onClick={() => {
            onSwitch();
            notifications.hide(id);
          }}
        >
          Switch to it
        </Button>
      </Group>
    ),
  });
}
