// Whether the dictation shortcut is held: from "shortcut_pressed" to "shortcut_released".
import { useEffect, useState } from "react";
import { listen } from "../platform/bridge";
import { IpcEvent } from "../platform/ipc";

export function useShortcutPressed(): { shortcutPressed: boolean } {
  const [shortcutPressed, setPressed] = useState(false);
  useEffect(() => {
    const unlisteners: Array<Promise<() => void>> = [
      listen(IpcEvent.SHORTCUT_PRESSED, () => setPressed(true)),
      listen(IpcEvent.SHORTCUT_RELEASED, () => setPressed(false)),
    ];
    return () => {
      for (const u of unlisteners) u.then((fn) => fn(), () => {});
    };
  }, []);
  return { shortcutPressed };
}
