import { ActionIcon, Tooltip } from "@mantine/core";
import { IconLayoutSidebar } from "@tabler/icons-react";

export function SidebarToggle({ opened, onToggle, disabled }: { opened: boolean; onToggle?: () => void; disabled?: boolean }) {
  return (
    <Tooltip label={opened ? "Collapse sidebar" : "Expand sidebar"} disabled={disabled}>
      <ActionIcon
        variant="subtle"
        aria-label="Toggle sidebar"
        onClick={onToggle}
        disabled={disabled}
        style={disabled ? { opacity: 0.4, pointerEvents: "none", background: "transparent" } : undefined}
      >
        <IconLayoutSidebar size={18} />
      </ActionIcon>
    </Tooltip>
  );
}
