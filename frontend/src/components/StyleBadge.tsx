// A filled badge in a text style's colour, its label black or white for contrast.
import { Badge, type MantineSize } from "@mantine/core";
import type { CSSProperties, ReactNode } from "react";
import { isLightColor } from "../utils/color";

interface Props {
  color: string;
  label: string;
  size?: MantineSize;
  leftSection?: ReactNode;
  style?: CSSProperties;
}

export function StyleBadge({ color, label, size = "xs", leftSection, style }: Props) {
  return (
    <Badge variant="filled" color={color} size={size} leftSection={leftSection} style={{ color: isLightColor(color) ? "#000000" : "#FFFFFF", textTransform: "none", ...style }}>
      {label}
    </Badge>
  );
}
