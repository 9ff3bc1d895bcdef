// What the main layout runs for as long as it is shown: the cloud copy of the settings, the
// stored shortcut handed to the native side and the shortcut listener; its set-up error feeds
// the layout's banner.
import { useShortcutListener } from "../hooks/useShortcutListener";
import { useInitShortcut } from "../hooks/useInitShortcut";
import { useSyncCloudSettings } from "../hooks/useSyncCloudSettings";

export function useMainLayoutHooks(): { shortcutError: string | null; setShortcutError: (error: string | null) => void } {
  useSyncCloudSettings();
  useInitShortcut();
  // Starts the native shortcut listener once the accessibility permission is granted.
  return useShortcutListener();
}
