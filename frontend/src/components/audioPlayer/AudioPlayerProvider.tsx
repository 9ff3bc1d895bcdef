// The playback state of one page: position (gated to one update per display frame), playing
// flag and whether the transcript follows the played words.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { AudioPlayerContext } from "./audioPlayerContext";

export function AudioPlayerProvider({ children }: { children: ReactNode }) {
  const [currentTime, setTime] = useState(0);
  const [isPlaying, setIsPlaying] = useState(false);
  const [autoScrollEnabled, setAutoScrollEnabled] = useState(true);
  const pendingFrame = useRef<number | null>(null);
  const latest = useRef(0);

  // Frequent time updates and seeks render the transcript at most once per frame; the frame
  // applies the latest value asked for, so a seek right after a time update is not lost.
  const setCurrentTime = useCallback((seconds: number) => {
    latest.current = seconds;
    if (pendingFrame.current !== null) return;
    pendingFrame.current = requestAnimationFrame(() => {
      pendingFrame.current = null;
      setTime(latest.current);
    });
  }, []);
  useEffect(
    () => () => {
      if (pendingFrame.current !== null) cancelAnimationFrame(pendingFrame.current);
    },
    [],
  );

  const resetAutoScroll = useCallback(() => setAutoScrollEnabled(true), []);
  const value = useMemo(
    () => ({ currentTime, setCurrentTime, isPlaying, setIsPlaying, autoScrollEnabled, setAutoScrollEnabled, resetAutoScroll }),
    [currentTime, setCurrentTime, isPlaying, autoScrollEnabled, resetAutoScroll],
  );
  return <AudioPlayerContext.Provider value={value}>{children}</AudioPlayerContext.Provider>;
}
