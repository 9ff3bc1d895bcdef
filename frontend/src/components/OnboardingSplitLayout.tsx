// The split screens (sign-in, onboarding): text and controls on the left, a picture panel on
// the right, inside an 18-pixel margin.
import { Box } from "@mantine/core";
import type { ReactNode } from "react";
import { GradientPanel } from "./GradientPanel";

export function OnboardingSplitLayout({
  left,
  right,
  panel = "gradient",
  onPanelPointer,
}: {
  left: ReactNode;
  right?: ReactNode;
  panel?: "gradient" | "grey";
  /** Called with true when the pointer enters the right half, false when it leaves. */
  onPanelPointer?: (inside: boolean) => void;
}) {
  return (
    <Box p={18} h="100%" style={{ display: "flex", gap: 18, boxSizing: "border-box" }}>
      <Box style={{ flex: 1, minWidth: 0, display: "flex", alignItems: "center", justifyContent: "center" }}>{left}</Box>
      <Box style={{ flex: 1, minWidth: 0 }} onMouseEnter={() => onPanelPointer?.(true)} onMouseLeave={() => onPanelPointer?.(false)} data-testid="split-right">
        <GradientPanel variant={panel}>{right}</GradientPanel>
      </Box>
    </Box>
  );
}
