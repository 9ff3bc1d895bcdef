// The frame of the full-window onboardings: a white column under the reduced title bar, one step
// at a time sliding in from the side it comes from, and the quiet Back and Skip buttons.
import { Box, Button } from "@mantine/core";
import { IconArrowLeft } from "@tabler/icons-react";
import { AnimatePresence, LazyMotion, domAnimation, m } from "motion/react";
import type { ReactNode } from "react";
import { useWindowFullscreen } from "../../hooks/useWindowFullscreen";
import { useIsMacOS } from "../../utils/platformName";
import { PromptHost } from "../PromptHost";
import { TITLE_BAR_HEIGHT, TitleBar } from "../titleBar/TitleBar";

const SLIDE_PX = 50;

const slide = {
  enter: (direction: number) => ({ x: direction * SLIDE_PX, opacity: 0 }),
  center: { x: 0, opacity: 1 },
  exit: (direction: number) => ({ x: -direction * SLIDE_PX, opacity: 0 }),
};

interface Props {
  /** Identifies the step shown; a change animates the move. */
  stepKey: string | number;
  /** +1 after a move forward, -1 after a move back. */
  direction: number;
  onBack?: () => void;
  onSkip?: () => void;
  children: ReactNode;
}

export function OnboardingFrame({ stepKey, direction, onBack, onSkip, children }: Props) {
  const rounded = useIsMacOS() && !useWindowFullscreen();
  return (
    <PromptHost>
      <Box h="100vh" bg="white" style={{ borderRadius: rounded ? 8 : 0, overflow: "hidden", display: "flex", flexDirection: "column" }}>
        <TitleBar hideControls />
        <Box style={{ flex: 1, minHeight: 0, height: `calc(100vh - ${TITLE_BAR_HEIGHT}px)`, position: "relative", overflow: "hidden" }}>
          <LazyMotion features={domAnimation}>
            <AnimatePresence mode="wait" custom={direction} initial={false}>
              <m.div
                key={stepKey}
                custom={direction}
                variants={slide}
                initial="enter"
                animate="center"
                exit="exit"
                transition={{ x: { type: "spring", stiffness: 300, damping: 30 }, opacity: { duration: 0.2 } }}
                style={{ height: "100%" }}
              >
                {children}
              </m.div>
            </AnimatePresence>
          </LazyMotion>
          {onBack && (
            <Button variant="subtle" color="gray" leftSection={<IconArrowLeft size={16} />} onClick={onBack} style={{ position: "absolute", top: 24, left: 24, zIndex: 1 }}>
              Back
            </Button>
          )}
          {onSkip && (
            <Button variant="subtle" color="gray" onClick={onSkip} style={{ position: "absolute", bottom: 24, left: 24, zIndex: 1 }}>
              Skip
            </Button>
          )}
        </Box>
      </Box>
    </PromptHost>
  );
}
