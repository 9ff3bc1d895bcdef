// Keeps the word being played in the middle of the transcript's scroll container while the audio
// plays. A wheel gesture (or a touch move) turns following off; play or pause turns it on again.
// The transcript draws only the rows on screen, so a played word whose row is not drawn is first
// brought in by its row index, then centred once drawn.
import { useEffect, useRef, type RefObject } from "react";
import { useAudioPlayerContext } from "../audioPlayer/audioPlayerContext";

const CENTRE_TOLERANCE_PX = 5;

/** The nearest enclosing scroll-area viewport of a view, else its parent element. */
export function scrollContainerOf(view: HTMLElement): HTMLElement | null {
  return view.closest<HTMLElement>(".mantine-ScrollArea-viewport") ?? view.parentElement;
}

interface Options {
  container: HTMLElement | null;
  /** The row holding the word being played, -1 when none is. */
  currentIndex: number;
  /** Brings a row into view that may not be drawn yet. */
  scrollToIndex: (index: number) => void;
  stopOnTouch?: boolean;
}

export function useFollowPlayback(viewRef: RefObject<HTMLElement | null>, { container, currentIndex, scrollToIndex, stopOnTouch = false }: Options): void {
  const { currentTime, isPlaying, autoScrollEnabled, setAutoScrollEnabled } = useAudioPlayerContext();
  // What following last asked for: a smooth scroll already on its way to a word is not started
  // again at every position update, which would keep the scroll from ever settling.
  const asked = useRef<{ word: Element | null; row: number }>({ word: null, row: -1 });

  useEffect(() => {
    if (!container) return;
    const stop = () => setAutoScrollEnabled(false);
    container.addEventListener("wheel", stop, { passive: true });
    if (stopOnTouch) container.addEventListener("touchmove", stop, { passive: true });
    return () => {
      container.removeEventListener("wheel", stop);
      container.removeEventListener("touchmove", stop);
    };
  }, [container, stopOnTouch, setAutoScrollEnabled]);

  useEffect(() => {
    setAutoScrollEnabled(true);
  }, [isPlaying, setAutoScrollEnabled]);

  useEffect(() => {
    asked.current = { word: null, row: -1 };
  }, [isPlaying, autoScrollEnabled]);

  useEffect(() => {
    const view = viewRef.current;
    if (!autoScrollEnabled || !isPlaying || currentTime <= 0 || !view || !container || currentIndex < 0) return;
    const word = view.querySelector<HTMLElement>('[data-word="current"]');
    if (!word) {
      if (asked.current.row !== currentIndex) {
        asked.current = { word: null, row: currentIndex };
        scrollToIndex(currentIndex);
      }
      return;
    }
    if (asked.current.word === word) return;
    const w = word.getBoundingClientRect();
    const c = container.getBoundingClientRect();
    if (Math.abs(w.top + w.height / 2 - (c.top + c.height / 2)) > CENTRE_TOLERANCE_PX) {
      asked.current = { word, row: currentIndex };
      word.scrollIntoView({ behavior: "smooth", block: "center", inline: "nearest" });
    }
  }, [currentTime, isPlaying, autoScrollEnabled, container, viewRef, currentIndex, scrollToIndex]);
}
