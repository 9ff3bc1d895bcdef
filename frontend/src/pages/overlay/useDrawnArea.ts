// Tells the shell what the overlay draws while a dictation shows, so that without a compositor
// the window shows exactly that (and nothing covers the rest of the screen). Elements marked
// `data-drawn` inside `root` count. They are measured at once when the dictation shows (the
// web view draws no animation frame while its window shows nothing), when their size changes,
// when their animation ends, and every quarter second while shown (text comes and goes, a
// leaving warning finishes its exit); only a changed area is sent. It is cleared as soon as the
// dictation ends: without a compositor nothing can fade, and with one the window shows whole
// anyway.
import { useCallback, useEffect, useRef, type RefObject } from "react";
import { getCurrentWindow, type WindowArea } from "../../platform/window";
import { drawnArea, sameArea } from "./drawnArea";

export const DRAWN_SELECTOR = "[data-drawn]";
const REMEASURE_MS = 250;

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

  const measure = useCallback(() => {
    const element = root.current;
    if (!shownRef.current || !element) return;
    const area = drawnArea([...element.querySelectorAll<HTMLElement>(DRAWN_SELECTOR)].map((e) => e.getBoundingClientRect()));
    if (area) report(area);
  }, [root, report]);

  // While shown: at once, at every size change of a drawn element, and every quarter second.
  const observer = useRef<ResizeObserver | null>(null);
  useEffect(() => {
    if (!shown) {
      report(null);
      return;
    }
    const resize = new ResizeObserver(() => measure());
    observer.current = resize;
    root.current?.querySelectorAll(DRAWN_SELECTOR).forEach((e) => resize.observe(e));
    measure();
    const timer = setInterval(measure, REMEASURE_MS);
    return () => {
      clearInterval(timer);
      resize.disconnect();
      observer.current = null;
    };
  }, [shown, measure, report, root]);
  // Elements come and go with the text; observing one already observed does nothing.
  useEffect(() => {
    root.current?.querySelectorAll(DRAWN_SELECTOR).forEach((e) => observer.current?.observe(e));
  });

  return { measure };
}
