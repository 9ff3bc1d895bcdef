// A step's forward button: it fades (and slides a little) in while `shown` and out otherwise.
import { Button } from "@mantine/core";
import { IconArrowRight } from "@tabler/icons-react";
import { AnimatePresence, LazyMotion, domAnimation, m } from "motion/react";
import type { ReactNode } from "react";

interface Props {
  shown: boolean;
  onClick: () => void;
  children: ReactNode;
  arrow?: boolean;
}

export function AppearingButton({ shown, onClick, children, arrow = true }: Props) {
  return (
    <LazyMotion features={domAnimation}>
      <AnimatePresence>
        {shown && (
          <m.div initial={{ opacity: 0, y: 8 }} animate={{ opacity: 1, y: 0 }} exit={{ opacity: 0, y: 8 }} transition={{ duration: 0.15 }}>
            <Button onClick={onClick} rightSection={arrow ? <IconArrowRight size={16} /> : undefined}>
              {children}
            </Button>
          </m.div>
        )}
      </AnimatePresence>
    </LazyMotion>
  );
}
