// A one-click action with a small bubble that reports progress and success (copy buttons). A
// list shows dozens of these, so each is only its trigger until first used: the bubble's
// machinery (floating position, its dropdown) is built on demand.
import { Group, Popover, Text, type FloatingPosition } from "@mantine/core";
import { IconCheck } from "@tabler/icons-react";
import { cloneElement, useEffect, useRef, useState, type MouseEvent, type ReactElement, type Ref } from "react";

interface Props {
  children: ReactElement<{ onClick?: (event: MouseEvent) => void; ref?: Ref<HTMLElement> }>;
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
  const [built, setBuilt] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  // Building the bubble puts a new trigger element in the old one's place: one that had the
  // focus (a button pressed from the keyboard) gives it to its successor.
  const target = useRef<HTMLElement | null>(null);
  const refocus = useRef(false);
  useEffect(() => {
    if (built && refocus.current) target.current?.focus();
    refocus.current = false;
  }, [built]);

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
    ref: target,
    onClick: (event: MouseEvent) => {
      children.props.onClick?.(event);
      if (disabled || phase === "success") return;
      if (!built) {
        refocus.current = document.activeElement === event.currentTarget;
        setBuilt(true);
      }
      void run();
    },
  });
  if (!built) return trigger;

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
