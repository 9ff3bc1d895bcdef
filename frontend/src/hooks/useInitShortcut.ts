// Hands the stored shortcut to the native side once, when the screen that runs it starts.
import { useEffect, useState } from "react";
import { IpcCommand, invokeCommand } from "../platform/ipc";
import { loadShortcut } from "../services/settings/shortcut";

export function useInitShortcut(): { initialized: boolean } {
  const [initialized, setInitialized] = useState(false);
  useEffect(() => {
    let live = true;
    (async () => {
      try {
        const { modifiers, key } = await loadShortcut();
        await invokeCommand(IpcCommand.UPDATE_SHORTCUT, { modifiers, key });
      } catch (error) {
        console.error("[SHORTCUT] Failed to initialise the shortcut:", error);
      }
      if (live) setInitialized(true);
    })();
    return () => {
      live = false;
    };
  }, []);
  return { initialized };
}
