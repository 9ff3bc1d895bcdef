import { ActionIcon, Group, Text } from "@mantine/core";
import { IconAlertTriangle, IconX } from "@tabler/icons-react";
import { AnimatePresence, LazyMotion, domAnimation, m } from "motion/react";
import { palette } from "../utils/palette";

export function ErrorBanner({ error, onDismiss }: { error: string | null; onDismiss: () => void }) {
  return (
    <LazyMotion features={domAnimation}>
      <AnimatePresence>
        {error && (
          <m.div key="error" role="alert" initial={{ y: -40, opacity: 0 }} animate={{ y: 0, opacity: 1 }} exit={{ y: -40, opacity: 0 }} transition={{ duration: 0.2 }} style={{ pointerEvents: "auto" }}>
            <Group gap={8} wrap="nowrap" px={14} py={6} style={{ background: "rgba(239, 68, 68, 0.15)", border: "1px solid rgba(239, 68, 68, 0.3)", borderRadius: 20, backdropFilter: "blur(8px)" }}>
              <IconAlertTriangle size={16} color={palette.error[500]} />
              <Text fz={13} fw={500} c={palette.error[500]}>
                {error}
              </Text>
              <ActionIcon size="sm" variant="subtle" color="red" aria-label="Dismiss" onClick={onDismiss}>
                <IconX size={14} />
              </ActionIcon>
            </Group>
          </m.div>
        )}
      </AnimatePresence>
    </LazyMotion>
  );
}
