// The rows of a kept transcript, drawn only while on screen in the page's scroll container, and
// followed while the recording plays.
import { useVirtualizer, type Virtualizer } from "@tanstack/react-virtual";
import { useCallback, useLayoutEffect, useState, type RefObject } from "react";
import { scrollContainerOf, useFollowPlayback } from "./useFollowPlayback";

// A block of a few dozen words with its speaker badge; rows are measured once drawn.
const ESTIMATED_ROW_PX = 100;
const OVERSCAN_ROWS = 4;

interface Options {
  count: number;
  /** The row holding the word being played, -1 when none is. */
  currentIndex: number;
  stopOnTouch?: boolean;
}

export function useStoredRows(viewRef: RefObject<HTMLElement | null>, { count, currentIndex, stopOnTouch = false }: Options): { virtualizer: Virtualizer<HTMLElement, Element> } {
  const [container, setContainer] = useState<HTMLElement | null>(null);
  // How far down the container's content the rows start (the page's heading sits above them).
  const [scrollMargin, setScrollMargin] = useState(0);

  useLayoutEffect(() => {
    setContainer(viewRef.current ? scrollContainerOf(viewRef.current) : null);
  }, [viewRef]);

  useLayoutEffect(() => {
    const view = viewRef.current;
    if (!container || !view) return;
    const measure = () => {
      const offset = view.getBoundingClientRect().top - container.getBoundingClientRect().top + container.scrollTop;
      setScrollMargin((known) => (Math.abs(known - offset) < 0.5 ? known : offset));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(container.firstElementChild ?? view);
    return () => observer.disconnect();
  }, [container, viewRef]);

  const virtualizer = useVirtualizer<HTMLElement, Element>({
    count,
    getScrollElement: () => container,
    estimateSize: () => ESTIMATED_ROW_PX,
    overscan: OVERSCAN_ROWS,
    scrollMargin,
  });
  const scrollToIndex = useCallback((index: number) => virtualizer.scrollToIndex(index, { align: "center" }), [virtualizer]);
  useFollowPlayback(viewRef, { container, currentIndex, scrollToIndex, stopOnTouch });
  return { virtualizer };
}
