// One onboarding step: its text and controls on the left with the forward button at the bottom
// right of that half, and its picture panel on the right.
import { Box, Image, Stack } from "@mantine/core";
import type { ReactNode } from "react";
import { OnboardingSplitLayout } from "../OnboardingSplitLayout";

interface Props {
  children: ReactNode;
  panel: "gradient" | "grey";
  /** The right half's content: a picture address or any element. */
  right?: ReactNode;
  action?: ReactNode;
}

export function OnboardingStepLayout({ children, panel, right, action }: Props) {
  return (
    <OnboardingSplitLayout
      panel={panel}
      left={
        <Box h="100%" w="100%" style={{ position: "relative", display: "flex", alignItems: "center", justifyContent: "center" }}>
          <Stack w="100%" maw={440} px="md" py={72} gap="md" style={{ maxHeight: "100%", overflowY: "auto" }}>
            {children}
          </Stack>
          <Box style={{ position: "absolute", right: 12, bottom: 6 }}>{action}</Box>
        </Box>
      }
      right={
        typeof right === "string" ? (
          <Box h="100%" p={32} style={{ display: "flex", alignItems: "center", justifyContent: "center" }}>
            <Image src={right} alt="" fit="contain" mah="100%" maw="100%" />
          </Box>
        ) : (
          right
        )
      }
    />
  );
}
