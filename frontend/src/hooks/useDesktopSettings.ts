// The desktop settings of the selected organization, for every screen that shows or changes them.
// All users on a page share one copy (read once, kept current from the store file's change
// events, so another window or section writing is seen at once); a change of the selected
// organization shows "loading" until that organization's values are read, so no control writes
// the former organization's values into the new one.
import { useCallback, useSyncExternalStore } from "react";
import { useAppSelector } from "../app/hooks";
import { defaultDesktopAppSettings, type DesktopAppSettings } from "../services/settings/desktopAppSettings";
import { desktopSettingsSource, type DesktopSettingsSnapshot, type DesktopSettingsStatus } from "../services/settings/desktopSettingsSource";

export interface DesktopSettingsHook {
  /** The organization whose values are shown; null when signed out. */
  organizationId: string | null;
  /** The values, or the defaults while loading and when they cannot be read. */
  settings: DesktopAppSettings;
  status: DesktopSettingsStatus;
  /** The values of the selected organization were read (or cannot be): controls may write. */
  isLoaded: boolean;
  /**
   * Shows the given keys at once and writes them (and, unless push is false, sends the whole
   * settings to the back end). Resolves false when the write failed: the shown values are then
   * back at the stored ones and the caller reports the failure.
   */
  save: (partial: Partial<DesktopAppSettings>, push?: boolean) => Promise<boolean>;
  /**
   * Like save, with the values built from this organization's current ones when the write runs
   * (read from its file if it is no longer shown): for a delayed save that must not write one
   * organization's values into another.
   */
  saveFrom: (build: (current: DesktopAppSettings) => Partial<DesktopAppSettings>, push?: boolean) => Promise<boolean>;
}

const WITHOUT_ORGANIZATION: DesktopSettingsSnapshot = { organizationId: null, status: "unavailable", settings: defaultDesktopAppSettings() };
const subscribeToNothing = () => () => {};
const withoutOrganization = () => WITHOUT_ORGANIZATION;

export function useDesktopSettings(): DesktopSettingsHook {
  const organizationId = useAppSelector((s) => s.user.selectedOrganizationId);
  const source = organizationId ? desktopSettingsSource(organizationId) : null;
  const snapshot = useSyncExternalStore(source?.subscribe ?? subscribeToNothing, source?.getSnapshot ?? withoutOrganization);
  const save = useCallback(
    async (partial: Partial<DesktopAppSettings>, push = true) => {
      if (!source) {
        console.error("[SETTINGS]: No store returned, cannot save settings");
        return false;
      }
      return source.save(partial, push);
    },
    [source],
  );
  const saveFrom = useCallback(
    async (build: (current: DesktopAppSettings) => Partial<DesktopAppSettings>, push = true) => {
      if (!source) {
        console.error("[SETTINGS]: No store returned, cannot save settings");
        return false;
      }
      return source.saveFrom(build, push);
    },
    [source],
  );
  return { organizationId, settings: snapshot.settings, status: snapshot.status, isLoaded: snapshot.status !== "loading", save, saveFrom };
}
