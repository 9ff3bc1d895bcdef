// The slides of the sign-in screen's right half; they move on every 5 s unless the pointer rests
// on them, and the dots below pick one.
import { Box, Image, Stack, Text, UnstyledButton } from "@mantine/core";
import { LazyMotion, domAnimation, m } from "motion/react";
import { useEffect, useState } from "react";
import { LOGIN_SLIDES, SLIDE_INTERVAL_MS } from "./loginSlides";

export function LoginCarousel({ paused }: { paused: boolean }) {
  const [index, setIndex] = useState(0);

  // The timer starts again at every slide change and stops while paused.
  useEffect(() => {
    if (paused) return;
    const timer = setTimeout(() => setIndex((i) => (i + 1) % LOGIN_SLIDES.length), SLIDE_INTERVAL_MS);
    return () => clearTimeout(timer);
  }, [index, paused]);

  const slide = LOGIN_SLIDES[index];
  return (
    <LazyMotion features={domAnimation}>
      <Stack h="100%" p={40} gap={24} justify="space-between" c="white">
        <Stack gap={16} data-testid="login-slide" aria-roledescription="slide" aria-label={slide.mode}>
          <Text size="sm" c="white">
            <b>QUOREL APP</b> <i>{slide.mode}</i>
          </Text>
          <Text c="white" fz={28} lh={1.25} fw={600}>
            {slide.title}
          </Text>
        </Stack>
        <Box style={{ flex: 1, minHeight: 0, display: "flex", alignItems: "flex-start", justifyContent: "center" }}>
          <Image src={slide.picture} alt="" fit="contain" mah="100%" maw={420} />
        </Box>
        <Box style={{ display: "flex", gap: 8, justifyContent: "center" }}>
          {LOGIN_SLIDES.map((s, i) => (
            <UnstyledButton key={s.mode} aria-label={`Show ${s.mode}`} aria-current={i === index} onClick={() => setIndex(i)}>
              <m.div
                animate={{ width: i === index ? 28 : 8, opacity: i === index ? 1 : 0.5 }}
                transition={{ type: "spring", stiffness: 400, damping: 30 }}
                style={{ height: 8, borderRadius: 4, background: "white" }}
              />
            </UnstyledButton>
          ))}
        </Box>
      </Stack>
    </LazyMotion>
  );
}
