// The picture panel of the split screens: the gradient backdrop, or plain light grey.
import { Box } from "@mantine/core";
import type { ReactNode } from "react";
import gradient from "../assets/gradient.svg";
import { palette } from "../utils/palette";

export function GradientPanel({ variant = "gradient", children }: { variant?: "gradient" | "grey"; children?: ReactNode }) {
  const background = variant === "gradient" ? `center / cover no-repeat url("${gradient}")` : palette.neutral.lightBlue;
  return (
    <Box data-testid="gradient-panel" h="100%" style={{ borderRadius: 18, overflow: "hidden", background, position: "relative" }}>
      {children}
    </Box>
  );
}
