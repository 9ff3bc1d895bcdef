// A screen that fills the window outside the main layout: neutral background, the reduced title
// bar (window buttons and wordmark) and the content below it.
import { Box } from "@mantine/core";
import type { ReactNode } from "react";
import { useWindowFullscreen } from "../hooks/useWindowFullscreen";
import { palette } from "../utils/palette";
import { useIsMacOS } from "../utils/platformName";
import { TITLE_BAR_HEIGHT, TitleBar, type TitleBarProps } from "./titleBar/TitleBar";

export function FullWindowScreen({ children, titleBar = { hideControls: true } }: { children: ReactNode; titleBar?: TitleBarProps }) {
  const rounded = useIsMacOS() && !useWindowFullscreen();
  return (
    <Box h="100vh" style={{ background: palette.neutral.lightGrey, borderRadius: rounded ? 8 : 0, overflow: "hidden", display: "flex", flexDirection: "column" }}>
      <TitleBar {...titleBar} />
      <Box style={{ flex: 1, minHeight: 0, height: `calc(100vh - ${TITLE_BAR_HEIGHT}px)` }}>{children}</Box>
    </Box>
  );
}
