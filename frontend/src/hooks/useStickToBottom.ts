// Keeps a scroll area at its bottom as content arrives, as long as the user is there: scrolling
// up more than a little stops the following, scrolling back down resumes it.
import { useCallback, useEffect, useRef, type DependencyList, type RefObject } from "react";

export const STICK_DISTANCE_PX = 50;

export function useStickToBottom(dependencies: DependencyList): { viewportRef: RefObject<HTMLDivElement | null>; handleScroll: () => void } {
  const viewportRef = useRef<HTMLDivElement | null>(null);
  const following = useRef(true);

  const handleScroll = useCallback(() => {
    const v = viewportRef.current;
    if (v) following.current = v.scrollHeight - v.scrollTop - v.clientHeight < STICK_DISTANCE_PX;
  }, []);

  useEffect(() => {
    const v = viewportRef.current;
    if (v && following.current) v.scrollTop = v.scrollHeight;
    // The caller names what the content depends on.
  }, dependencies);

  return { viewportRef, handleScroll };
}
