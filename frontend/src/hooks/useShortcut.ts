// The stored dictation shortcut, loaded again whenever the native side reports a change.
import { useEffect, useState } from "react";
import { listen } from "../platform/event";
import { IpcEvent } from "../platform/ipc";
import { defaultShortcut, loadShortcut, type Shortcut } from "../services/settings/shortcut";
import { knownPlatformName } from "../utils/platformName";

export function useShortcut(): { shortcut: Shortcut; isLoading: boolean } {
  const [shortcut, setShortcut] = useState<Shortcut>(() => defaultShortcut(knownPlatformName()));
  const [isLoading, setIsLoading] = useState(true);

  useEffect(() => {
    let live = true;
    const read = () =>
      loadShortcut().then(
        (loaded) => {
          if (!live) return;
          setShortcut(loaded);
          setIsLoading(false);
        },
        (error) => {
          console.error("[SHORTCUT] Failed to load the shortcut:", error);
          if (live) setIsLoading(false);
        },
      );
    void read();
    let unlisten: (() => void) | undefined;
    listen(IpcEvent.SHORTCUT_UPDATED, () => void read()).then(
      (fn) => (live ? (unlisten = fn) : fn()),
      (error) => console.error("[SHORTCUT] Failed to listen for shortcut_updated:", error),
    );
    return () => {
      live = false;
      unlisten?.();
    };
  }, []);

  return { shortcut, isLoading };
}
