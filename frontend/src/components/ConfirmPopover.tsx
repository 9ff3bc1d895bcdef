// A confirmation bubble around one trigger element (for destructive actions).
import { Button, Group, Popover, Stack, Text, type FloatingPosition, type MantineColor } from "@mantine/core";
import { cloneElement, useState, type MouseEvent, type ReactElement } from "react";
import { palette } from "../utils/palette";

interface Props {
  children: ReactElement<{ onClick?: (event: MouseEvent) => void }>;
  title?: string;
  description?: string;
  confirmText?: string;
  cancelText?: string;
  confirmColor?: MantineColor;
  cancelColor?: MantineColor;
  position?: FloatingPosition;
  disabled?: boolean;
  /** False keeps the bubble inside its parent's DOM (needed inside a menu, whose outside clicks close it). */
  withinPortal?: boolean;
  onConfirm?: () => unknown | Promise<unknown>;
  onCancel?: () => void;
}

export function ConfirmPopover({
  children,
  title = "Are you sure?",
  description,
  confirmText = "Confirm",
  cancelText = "Cancel",
  confirmColor = palette.error[500],
  cancelColor = "gray",
  position = "top",
  disabled,
  withinPortal = true,
  onConfirm,
  onCancel,
}: Props) {
  const [opened, setOpened] = useState(false);
  const [busy, setBusy] = useState(false);

  const trigger = cloneElement(children, {
    onClick: (event: MouseEvent) => {
      children.props.onClick?.(event);
      if (!disabled) setOpened((o) => !o);
    },
  });

  const confirm = async () => {
    if (!onConfirm) {
      setOpened(false);
      return;
    }
    setBusy(true);
    try {
      await onConfirm();
      setOpened(false);
    } catch (error) {
      console.error("Confirm action failed:", error);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Popover opened={opened} onChange={setOpened} width={300} position={position} withArrow shadow="md" withinPortal={withinPortal}>
      <Popover.Target>{trigger}</Popover.Target>
      <Popover.Dropdown>
        <Stack gap="xs">
          <Text fw={600} size="sm">
            {title}
          </Text>
          {description && (
            <Text size="xs" c="dimmed">
              {description}
            </Text>
          )}
          <Group justify="flex-end" gap="xs">
            <Button
              variant="default"
              color={cancelColor}
              disabled={busy}
              onClick={() => {
                onCancel?.();
                setOpened(false);
              }}
            >
              {cancelText}
            </Button>
            <Button color={confirmColor} loading={busy} onClick={confirm}>
              {confirmText}
            </Button>
          </Group>
        </Stack>
      </Popover.Dropdown>
    </Popover>
  );
}
