// Tells the shell what the overlay draws while a dictation shows, so that without a compositor
// the window shows exactly that (and nothing covers the rest of the screen). Elements marked
// `data-drawn` inside `root` count once fully opaque; they are measured when their size changes
// and when their enter animation ends (the pill and the text fade in as they move up). Without a
// compositor nothing can be translucent (a fade would show black), so the area covers only
// what is fully drawn and is cleared as soon as the dictation ends; with a compositor the
// window shows whole anyway and the fades run as they are.
import { useCallback, useEffect, useRef, type RefObject } from "react";
import { getCurrentWindow, type WindowArea } from "../../platform/window";
import { drawnArea, sameArea } from "./drawnArea";

export const DRAWN_SELECTOR = "[data-drawn]";
const OPAQUE = 0.99;
const FADING_RETRY_MS = 50;

// An element without an opacity of its own (none computed) is drawn as it is.
function opaque(element: HTMLElement): boolean {
  const opacity = getComputedStyle(element).opacity;
  return opacity === "" || Number(opacity) >= OPAQUE;
}

export function useDrawnArea(root: RefObject<HTMLElement | null>, shown: boolean): { measure: () => void } {
  const reported = useRef<WindowArea | null>(null);
  const shownRef = useRef(shown);
  shownRef.current = shown;

  const report = useCallback((area: WindowArea | null) => {
    if (sameArea(area, reported.current)) return;
    reported.current = area;
    void getCurrentWindow()
      ?.setDrawnArea(area)
      .catch((error: unknown) => console.error("[OVERLAY] Could not report the drawn area:", error));
  }, []);

  // While an element is still fading in, it is measured again shortly.
  const retry = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const measure = useCallback(() => {
    const element = root.current;
    clearTimeout(retry.current);
    if (!shownRef.current || !element) return;
    const drawn = [...element.querySelectorAll<HTMLElement>(DRAWN_SELECTOR)];
    const shownNow = drawn.filter(opaque);
    if (shownNow.length < drawn.length) retry.current = setTimeout(() => measure(), FADING_RETRY_MS);
    const area = drawnArea(shownNow.map((e) => e.getBoundingClientRect()));
    if (area) report(area);
  }, [root, report]);
  useEffect(() => () => clearTimeout(retry.current), []);

  // While shown: every size change of a drawn element (text growing, a warning appearing).
  const observer = useRef<ResizeObserver | null>(null);
  useEffect(() => {
    if (!shown) return;
    const resize = new ResizeObserver(() => measure());
    observer.current = resize;
    measure();
    return () => {
      resize.disconnect();
      observer.current = null;
    };
  }, [shown, measure]);
  // Elements come and go with the text; observing one already observed does nothing.
  useEffect(() => {
    root.current?.querySelectorAll(DRAWN_SELECTOR).forEach((e) => observer.current?.observe(e));
  });

  // Hidden: cleared at once.
  useEffect(() => {
    if (shown) return;
    clearTimeout(retry.current);
    report(null);
  }, [shown, report]);

  return { measure };
}
