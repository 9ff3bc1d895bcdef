// A one-click action with a small bubble that reports progress and success (copy buttons).
import { Group, Popover, Text, type FloatingPosition } from "@mantine/core";
import { IconCheck } from "@tabler/icons-react";
import { cloneElement, useEffect, useRef, useState, type MouseEvent, type ReactElement } from "react";

interface Props {
  children: ReactElement<{ onClick?: (event: MouseEvent) => void }>;
  successMessage?: string;
  successDuration?: number;
  position?: FloatingPosition;
  disabled?: boolean;
  onAction?: () => Promise<unknown>;
}

type Phase = "closed" | "running" | "success";

export function ActionPopover({
  children,
  successMessage = "Success!",
  successDuration = 2000,
  position = "top",
  disabled,
  onAction,
}: Props) {
  const [phase, setPhase] = useState<Phase>("closed");
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const succeed = () => {
    setPhase("success");
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setPhase("closed"), successDuration);
  };

  const run = async () => {
    if (!onAction) {
      succeed();
      return;
    }
    setPhase("running");
    try {
      await onAction();
      succeed();
    } catch (error) {
      // A failed action shows nothing: its prompt ("Click to confirm") would read as if it had
      // not been tried. The caller tells of the failure where it matters.
      console.error("Action failed:", error);
      setPhase("closed");
    }
  };

  const trigger = cloneElement(children, {
    onClick: (event: MouseEvent) => {
      children.props.onClick?.(event);
      if (disabled || phase === "success") return;
      void run();
    },
  });

  return (
    <Popover opened={phase !== "closed"} width={120} position={position} withArrow shadow="md">
      <Popover.Target>{trigger}</Popover.Target>
      <Popover.Dropdown p={6}>
        {phase === "success" ? (
          <Group gap={4} justify="center" wrap="nowrap">
            <IconCheck size={14} />
            <Text size="xs">{successMessage}</Text>
          </Group>
        ) : phase === "running" ? (
          <Text size="xs" ta="center">
            Processing...
          </Text>
        ) : null}
      </Popover.Dropdown>
    </Popover>
  );
}
