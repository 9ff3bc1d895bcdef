// Saving one control's keys through the shared settings hook: a failure tells the user and the
// control shows the stored value again (the hook puts it back).
import { useCallback } from "react";
import { notifyError } from "../../components/notifications";
import { useDesktopSettings } from "../../hooks/useDesktopSettings";
import type { DesktopAppSettings } from "../../services/settings/desktopAppSettings";

export const SAVE_FAILED = "Could not save the setting. Please try again.";

export function useSaveSetting() {
  const desktop = useDesktopSettings();
  const { save } = desktop;
  const saveSetting = useCallback(
    async (partial: Partial<DesktopAppSettings>, failure = SAVE_FAILED, push = true) => {
      const saved = await save(partial, push);
      if (!saved) notifyError(failure);
      return saved;
    },
    [save],
  );
  return { ...desktop, saveSetting };
}
