// Keeps the word being played in the middle of the transcript's scroll container while the audio
// plays. A wheel gesture (or a touch move) turns following off; play or pause turns it on again.
import { useEffect, useState, type RefObject } from "react";
import { useAudioPlayerContext } from "../audioPlayer/audioPlayerContext";

const CENTRE_TOLERANCE_PX = 5;

function scrollContainerOf(view: HTMLElement): HTMLElement | null {
  return view.closest<HTMLElement>(".mantine-ScrollArea-viewport") ?? view.parentElement;
}

export function useFollowPlayback(viewRef: RefObject<HTMLElement | null>, { stopOnTouch = false } = {}): { container: HTMLElement | null } {
  const { currentTime, isPlaying, autoScrollEnabled, setAutoScrollEnabled } = useAudioPlayerContext();
  const [container, setContainer] = useState<HTMLElement | null>(null);

  useEffect(() => {
    setContainer(viewRef.current ? scrollContainerOf(viewRef.current) : null);
  }, [viewRef]);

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
    const view = viewRef.current;
    if (!autoScrollEnabled || !isPlaying || currentTime <= 0 || !view || !container) return;
    const target = view.querySelector<HTMLElement>('[data-word="current"]');
    if (!target) return;
    const t = target.getBoundingClientRect();
    const c = container.getBoundingClientRect();
    if (Math.abs(t.top + t.height / 2 - (c.top + c.height / 2)) > CENTRE_TOLERANCE_PX) {
      target.scrollIntoView({ behavior: "smooth", block: "center", inline: "nearest" });
    }
  }, [currentTime, isPlaying, autoScrollEnabled, container, viewRef]);

  return { container };
}
