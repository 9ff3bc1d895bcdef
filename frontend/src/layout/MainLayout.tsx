// The frame of every routed page: title bar, sidebar, and the page in a white card with the
// offline and error banners over its top edge.
import { Box } from "@mantine/core";
import { useMediaQuery } from "@mantine/hooks";
import { useEffect, useState } from "react";
import { Outlet, useLocation } from "react-router";
import { useAppServices } from "../app/appServices";
import { PromptHost } from "../components/PromptHost";
import { TITLE_BAR_HEIGHT, TitleBar } from "../components/titleBar/TitleBar";
import { useAnalytics } from "../hooks/useAnalytics";
import { useOnlineStatus } from "../hooks/useOnlineStatus";
import { useWindowFullscreen } from "../hooks/useWindowFullscreen";
import { AnalyticsEvent } from "../services/telemetry/analytics";
import { palette } from "../utils/palette";
import { useIsMacOS } from "../utils/platformName";
import { ErrorBanner } from "./ErrorBanner";
import { OfflineBanner } from "./OfflineBanner";
import { SIDEBAR_COLLAPSED_WIDTH, SIDEBAR_OPEN_WIDTH, Sidebar } from "./Sidebar";

export const NARROW_QUERY = "(max-width: 680px)";

const notRecording = () => false;
function useNoLayoutHooks() {
  const [shortcutError, setShortcutError] = useState<string | null>(null);
  return { shortcutError, setShortcutError };
}

export function MainLayout() {
  const services = useAppServices();
  const recording = (services.useLiveRecording ?? notRecording)();
  const { shortcutError, setShortcutError } = (services.useMainLayoutHooks ?? useNoLayoutHooks)();
  useOnlineStatus();

  const { pathname } = useLocation();
  const { capture } = useAnalytics();
  useEffect(() => {
    capture(AnalyticsEvent.PAGE_VIEW, { $current_url: pathname });
  }, [pathname, capture]);

  // Narrow window and live recording both collapse the sidebar; on the first render the width
  // rule runs first and the recording rule second, so without a recording it starts open.
  const narrow = useMediaQuery(NARROW_QUERY, false, { getInitialValueInEffect: false });
  const [opened, setOpened] = useState(true);
  useEffect(() => setOpened(!narrow), [narrow]);
  useEffect(() => setOpened(!recording), [recording]);

  const rounded = useIsMacOS() && !useWindowFullscreen();
  const radius = rounded ? 8 : 0;

  return (
    <PromptHost>
      <Box h="100vh" style={{ background: palette.neutral.lightGrey, borderRadius: radius, overflow: "hidden" }}>
        <Box h={TITLE_BAR_HEIGHT} style={{ borderTopLeftRadius: radius, borderTopRightRadius: radius }}>
          <TitleBar sidebarOpened={opened} onToggleSidebar={() => setOpened((o) => !o)} disabled={recording} />
        </Box>
        <Box style={{ display: "flex", height: `calc(100vh - ${TITLE_BAR_HEIGHT}px)` }}>
          <Box
            component="nav"
            style={{ width: opened ? SIDEBAR_OPEN_WIDTH : SIDEBAR_COLLAPSED_WIDTH, flexShrink: 0, transition: "width 200ms ease", borderBottomLeftRadius: radius, overflow: "hidden" }}
          >
            <Sidebar collapsed={!opened} recording={recording} />
          </Box>
          <Box component="main" p={16} style={{ flex: 1, minWidth: 0, height: "100%" }}>
            <Box style={{ position: "relative", height: "100%", background: "white", borderRadius: 24, overflow: "hidden", boxShadow: "rgba(0, 23, 90, 0.05) 0px 0px 34px 10px" }}>
              <Box style={{ position: "absolute", top: 12, left: 0, right: 0, zIndex: 10, display: "flex", flexDirection: "column", alignItems: "center", gap: 8, pointerEvents: "none" }}>
                <OfflineBanner recording={recording} />
                <ErrorBanner error={shortcutError} onDismiss={() => setShortcutError(null)} />
              </Box>
              <Box h="100%" style={{ overflow: "auto" }}>
                <Outlet />
              </Box>
            </Box>
          </Box>
        </Box>
      </Box>
    </PromptHost>
  );
}
