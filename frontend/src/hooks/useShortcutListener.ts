// Starts the native dictation-shortcut listener once the accessibility permission is granted.
import { useEffect, useState } from "react";
import { IpcCommand, invokeCommand } from "../platform/ipc";
import { usePermissions } from "./usePermissions";

export const SHORTCUT_SETUP_ERROR = "Failed to set up keyboard shortcut. Please relaunch the application.";

export function useShortcutListener(): { shortcutError: string | null; setShortcutError: (error: string | null) => void } {
  const { hasAccessibilityPermission } = usePermissions();
  const [shortcutError, setShortcutError] = useState<string | null>(null);

  useEffect(() => {
    if (!hasAccessibilityPermission) return;
    invokeCommand(IpcCommand.SET_UP_SHORTCUT_LISTENER).catch((error: unknown) => {
      console.error("Failed to set up shortcut listener:", error);
      setShortcutError(SHORTCUT_SETUP_ERROR);
    });
  }, [hasAccessibilityPermission]);

  return { shortcutError, setShortcutError };
}
