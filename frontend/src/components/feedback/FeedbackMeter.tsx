import { Box, Group, Text } from "@mantine/core";
import { AnimatePresence, LazyMotion, domAnimation, m } from "motion/react";
import { feedbackMeter } from "../../services/telemetry/feedbackMeter";

export function FeedbackMeter({ length }: { length: number }) {
  const { percent, emoji } = feedbackMeter(length);
  return (
    <Group gap={6} wrap="nowrap" data-testid="feedback-meter" data-percent={percent}>
      <Box w={60} h={6} style={{ borderRadius: 3, background: "var(--mantine-color-gray-2)", overflow: "hidden" }}>
        <Box h="100%" style={{ width: `${percent}%`, background: `color-mix(in srgb, var(--mantine-color-green-6) ${percent}%, var(--mantine-color-red-6))` }} />
      </Box>
      <LazyMotion features={domAnimation}>
        <AnimatePresence mode="popLayout" initial={false}>
          <m.span key={emoji} initial={{ scale: 0.4 }} animate={{ scale: 1 }} transition={{ type: "spring", stiffness: 500, damping: 15 }}>
            <Text span size="sm">
              {emoji}
            </Text>
          </m.span>
        </AnimatePresence>
      </LazyMotion>
    </Group>
  );
}
