import { Group, Text } from "@mantine/core";
import { IconWifiOff } from "@tabler/icons-react";
import { AnimatePresence, LazyMotion, domAnimation, m } from "motion/react";
import { useAppSelector } from "../app/hooks";
import { palette } from "../utils/palette";

export function OfflineBanner({ recording }: { recording: boolean }) {
  const isOnline = useAppSelector((s) => s.network.isOnline);
  return (
    <LazyMotion features={domAnimation}>
      <AnimatePresence>
        {!isOnline && (
          <m.div key="offline" role="status" initial={{ y: -40, opacity: 0 }} animate={{ y: 0, opacity: 1 }} exit={{ y: -40, opacity: 0 }} transition={{ duration: 0.2 }} style={{ pointerEvents: "auto" }}>
            <Group gap={8} wrap="nowrap" px={14} py={6} style={{ background: palette.neutral.lightGrey, border: `1px solid ${palette.warning[500]}`, borderRadius: 20 }}>
              <IconWifiOff size={16} color={palette.warning[500]} />
              <Text fz={13} fw={500} c={palette.warning[500]}>
                {recording
                  ? "You're offline. You can still record but you have to be online to save and process the recording."
                  : "You're offline. Some features may be unavailable."}
              </Text>
            </Group>
          </m.div>
        )}
      </AnimatePresence>
    </LazyMotion>
  );
}
