// Tells the shell what the overlay draws while a dictation shows, so that without a compositor
// the window shows exactly that (and nothing covers the rest of the screen). Elements marked
// `data-drawn` inside `root` count; they are measured when their size changes and when their
// enter animation ends (the pill and the text move up as they appear). Once the dictation ended
// and the fade-out is over, the area is cleared.
import { useCallback, useEffect, useRef, type RefObject } from "react";
import { getCurrentWindow, type WindowArea } from "../../platform/window";
import { drawnArea, sameArea } from "./drawnArea";

export const DRAWN_SELECTOR = "[data-drawn]";

export function useDrawnArea(root: RefObject<HTMLElement | null>, shown: boolean, fadeOutMs: number): { measure: () => void } {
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

  const measure = useCallback(() => {
    const element = root.current;
    if (!shownRef.current || !element) return;
    const boxes = [...element.querySelectorAll<HTMLElement>(DRAWN_SELECTOR)].map((e) => e.getBoundingClientRect());
    const area = drawnArea(boxes);
    if (area) report(area);
  }, [root, report]);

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

  // Hidden: cleared once the fade-out has run.
  useEffect(() => {
    if (shown) return;
    const timer = setTimeout(() => report(null), fadeOutMs);
    return () => clearTimeout(timer);
  }, [shown, fadeOutMs, report]);

  return { measure };
}
