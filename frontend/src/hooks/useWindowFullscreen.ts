// Whether this window is in full screen, asked at mount and after every resize.
import { useEffect, useState } from "react";
import { getCurrentWindow } from "../platform/window";

export function useWindowFullscreen(): boolean {
  const [fullscreen, setFullscreen] = useState(false);
  useEffect(() => {
    const win = getCurrentWindow();
    if (!win) return;
    let live = true;
    let unlisten: (() => void) | undefined;
    const ask = () =>
      win.isFullscreen().then(
        (value) => live && setFullscreen(value),
        () => {},
      );
    void ask();
    win.onResized(() => void ask()).then(
      (fn) => {
        // Torn down before the registration resolved: remove it at once.
        if (live) unlisten = fn;
        else fn();
      },
      () => {},
    );
    return () => {
      live = false;
      unlisten?.();
    };
  }, []);
  return fullscreen;
}
