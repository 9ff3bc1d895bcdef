// The user's own text styles, read at start and again whenever the native store changes them.
import { useEffect, useState } from "react";
import { listen } from "../platform/event";
import { IpcCommand, IpcEvent, invokeCommand } from "../platform/ipc";
import type { TextStyleRecord } from "../services/settings/textStyles";

export function useCustomTextStyles(): { customStyles: TextStyleRecord[]; isLoaded: boolean } {
  const [customStyles, setCustomStyles] = useState<TextStyleRecord[]>([]);
  const [isLoaded, setIsLoaded] = useState(false);

  useEffect(() => {
    let live = true;
    let generation = 0;
    const read = () => {
      const mine = ++generation;
      (invokeCommand(IpcCommand.GET_TEXT_STYLES) as Promise<TextStyleRecord[]>)
        .then(
          (styles) => live && mine === generation && setCustomStyles(Array.isArray(styles) ? styles : []),
          (error) => console.error("[STYLES] Failed to read text styles:", error),
        )
        // A failed read still counts as read: the list is then empty.
        .finally(() => live && setIsLoaded(true));
    };
    read();
    let unlisten: (() => void) | undefined;
    listen(IpcEvent.STYLES_UPDATED, read).then(
      (fn) => (live ? (unlisten = fn) : fn()),
      (error) => console.error("[STYLES] Failed to listen for styles_updated:", error),
    );
    return () => {
      live = false;
      unlisten?.();
    };
  }, []);

  return { customStyles, isLoaded };
}
