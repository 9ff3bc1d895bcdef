// The slides of the sign-in screen's right half; they move on every 5 s unless the pointer rests
// on them or the window is hidden, and the dots below pick one. A slide change is one update:
// the dots change at once rather than fading, since without GPU compositing every frame of a
// fade is painted and sent to the window again, and that more than doubled what each change
// cost while the screen sits idle. Each slide's texts are new nodes rather than the old ones
// rewritten: rewriting the characters of a text node on screen keeps WebKit's display refresh
// running for some twenty frames after it, which new nodes do not.
import { Box, Image, Stack, Text, UnstyledButton } from "@mantine/core";
import { useEffect, useState } from "react";
import { usePageVisible } from "../../hooks/usePageVisible";
import { LOGIN_SLIDES, SLIDE_INTERVAL_MS } from "./loginSlides";

const DOT_PX = 8;
const CURRENT_DOT_PX = 28;

export function LoginCarousel({ paused }: { paused: boolean }) {
  const [index, setIndex] = useState(0);
  const { visible } = usePageVisible();

  // The timer starts again at every slide change and stops while paused or hidden.
  useEffect(() => {
    if (paused || !visible) return;
    const timer = setTimeout(() => setIndex((i) => (i + 1) % LOGIN_SLIDES.length), SLIDE_INTERVAL_MS);
    return () => clearTimeout(timer);
  }, [index, paused, visible]);

  const slide = LOGIN_SLIDES[index];
  return (
    <Stack h="100%" p={40} gap={24} justify="space-between" c="white">
        <Stack key={slide.mode} gap={16} data-testid="login-slide" aria-roledescription="slide" aria-label={slide.mode}>
          <Text size="sm" c="white">
            <b>QUOREL APP</b> <i>{slide.mode}</i>
          </Text>
          <Text c="white" fz={28} lh={1.25} fw={600}>
            {slide.title}
          </Text>
        </Stack>
        <Box style={{ flex: 1, minHeight: 0, display: "flex", alignItems: "flex-start", justifyContent: "center" }}>
          {/* Every picture stays loaded and only the current one is shown: a new picture at each
              change would be loaded and set up again, which keeps the page drawing for about half
              a second after the change. */}
          {LOGIN_SLIDES.map((s, i) => (
            <Image key={s.mode} src={s.picture} alt="" fit="contain" mah="100%" maw={420} style={i === index ? undefined : { display: "none" }} />
          ))}
        </Box>
        <Box style={{ display: "flex", gap: 8, justifyContent: "center" }}>
          {LOGIN_SLIDES.map((s, i) => (
            <UnstyledButton key={s.mode} aria-label={`Show ${s.mode}`} aria-current={i === index} onClick={() => setIndex(i)}>
              <Box
                data-testid="login-dot"
                style={{
                  width: i === index ? CURRENT_DOT_PX : DOT_PX,
                  height: DOT_PX,
                  borderRadius: DOT_PX / 2,
                  background: "white",
                  opacity: i === index ? 1 : 0.5,
                }}
              />
            </UnstyledButton>
          ))}
        </Box>
      </Stack>
  );
}
