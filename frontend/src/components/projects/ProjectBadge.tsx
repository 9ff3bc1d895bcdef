// A project's badge: its icon and name in its colour.
import { Badge } from "@mantine/core";
import type { MouseEvent } from "react";
import { projectColor, projectIcon } from "./projectAppearance";

export interface ProjectLook {
  name: string;
  displayIcon?: string | null;
  displayColor?: string | null;
}

interface Props {
  project: ProjectLook;
  onClick?: () => void;
}

export function ProjectBadge({ project, onClick }: Props) {
  const Icon = projectIcon(project.displayIcon);
  const color = projectColor(project.displayColor);
  const click = onClick
    ? (e: MouseEvent) => {
        e.stopPropagation();
        onClick();
      }
    : undefined;
  return (
    <Badge
      variant="light"
      color={color}
      leftSection={<Icon size={16} />}
      onClick={click}
      role={onClick ? "button" : undefined}
      style={{ textTransform: "none", cursor: onClick ? "pointer" : undefined, flexShrink: 0, maxWidth: 220 }}
    >
      {project.name}
    </Badge>
  );
}
