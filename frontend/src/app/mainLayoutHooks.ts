// What the main layout runs for as long as it is shown: the cloud copy of the settings and the
// stored shortcut handed to the native side; the shortcut error feeds the layout's banner.
import { useState } from "react";
import { useInitShortcut } from "../hooks/useInitShortcut";
import { useSyncCloudSettings } from "../hooks/useSyncCloudSettings";

export function useMainLayoutHooks(): { shortcutError: string | null; setShortcutError: (error: string | null) => void } {
  useSyncCloudSettings();
  useInitShortcut();
  const [shortcutError, setShortcutError] = useState<string | null>(null);
  return { shortcutError, setShortcutError };
}
