// The window chrome of the frameless main window: drags the window, carries the window buttons,
// the wordmark and, in the full form, the sidebar toggle and the account controls.
import { Box, Group } from "@mantine/core";
import type { MouseEvent } from "react";
import { useAppSelector } from "../../app/hooks";
import { useWindowFullscreen } from "../../hooks/useWindowFullscreen";
import { useIsMacOS } from "../../utils/platformName";
import { palette } from "../../utils/palette";
import { Wordmark } from "../Wordmark";
import { MacWindowButtons } from "./MacWindowButtons";
import { useFullControls } from "./useFullControls";
import { WindowButtons } from "./WindowButtons";
import { windowActions } from "./windowActions";

export interface TitleBarProps {
  sidebarOpened?: boolean;
  onToggleSidebar?: () => void;
  disabled?: boolean;
  /** Window buttons and wordmark only. */
  hideControls?: boolean;
  /** Window buttons on a primary background with the white wordmark. */
  minimal?: boolean;
}

export const TITLE_BAR_HEIGHT = 48;

const WORDMARK_HEIGHT = 24;
// Each side of the centred wordmark keeps to its half of the bar, less half the wordmark (1149 by
// 166 units) and a gap: at the narrowest window the microphone's name is cut short rather than
// drawn under the wordmark.
const SIDE_MAX_WIDTH = `calc(50% - ${Math.ceil((WORDMARK_HEIGHT * 1149) / 166 / 2) + 8}px)`;

// A press on the bar outside the button groups moves the window; a double press toggles maximise.
function onBarMouseDown(event: MouseEvent) {
  if (event.button !== 0) return;
  // Presses inside menus and dialogs opened from the bar reach here through React's tree
  // although their elements live elsewhere in the page: they never move the window.
  if (!event.currentTarget.contains(event.target as Node)) return;
  if ((event.target as HTMLElement).closest("[data-no-drag]")) return;
  if (event.detail === 2) windowActions.toggleMaximize();
  else windowActions.startDragging();
}

export function TitleBar({ sidebarOpened = true, onToggleSidebar, disabled, hideControls, minimal }: TitleBarProps) {
  const mac = useIsMacOS();
  const fullscreen = useWindowFullscreen();
  const signedIn = useAppSelector((s) => s.auth.authStatus === "authenticated");
  const full = !hideControls && !minimal;
  const controls = useFullControls(full);

  return (
    <Box
      data-testid="title-bar"
      onMouseDown={onBarMouseDown}
      h={TITLE_BAR_HEIGHT}
      px={16}
      pr={mac ? 16 : 0}
      style={{ position: "relative", display: "flex", alignItems: "center", justifyContent: "space-between", userSelect: "none", background: minimal ? palette.primary[500] : "transparent" }}
    >
      <Box style={{ position: "absolute", inset: 0, display: "flex", alignItems: "center", justifyContent: "center", pointerEvents: "none" }}>
        <Wordmark variant={minimal ? "white" : "color"} height={WORDMARK_HEIGHT} />
      </Box>
      <Group gap="sm" wrap="nowrap" data-no-drag style={{ zIndex: 1, maxWidth: SIDE_MAX_WIDTH }}>
        {mac && <MacWindowButtons fullscreen={fullscreen} />}
        {full && controls && <controls.SidebarToggle opened={sidebarOpened} onToggle={onToggleSidebar} disabled={disabled} />}
      </Group>
      <Group gap="sm" wrap="nowrap" justify="flex-end" style={{ zIndex: 1, maxWidth: SIDE_MAX_WIDTH, minWidth: 0 }}>
        {full && controls && (
          <Group gap="sm" wrap="nowrap" data-no-drag style={{ minWidth: 0 }}>
            {signedIn ? (
              <>
                <controls.ActiveDeviceLabel />
                <controls.FeedbackButton variant="header" disabled={disabled} />
                <controls.AccountMenu disabled={disabled} />
              </>
            ) : (
              <controls.SignInButton />
            )}
          </Group>
        )}
        {!mac && <WindowButtons fullscreen={fullscreen} />}
      </Group>
    </Box>
  );
}
