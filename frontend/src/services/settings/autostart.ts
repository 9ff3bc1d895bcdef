// Start at login: the organization-store key "autostart" is what the login item is brought to at
// every start of the main window; the settings' `autoStart` is what the switch shows.
import { disable, enable } from "../../platform/autostart";
import { appLogger } from "../../utils/appLogger";
import { getOrganizationStore, saveToOrganizationStore } from "./stores";

export const AUTOSTART_STORE_KEY = "autostart";

/**
 * Brings the login item to the stored choice. Without a readable organization store (signed out,
 * first start before sign-in) nothing changes: a user who turned start at login off must not get
 * it back just because the choice could not be read. A store that has never held the key turns
 * it on once and records that. Never fails (errors are logged).
 */
export async function initAutostart(): Promise<void> {
  try {
    const store = await getOrganizationStore();
    if (!store) {
      appLogger.info("Autostart left as it is: no organization settings to read");
      return;
    }
    const stored = await store.get<unknown>(AUTOSTART_STORE_KEY);
    if (stored === undefined || stored === null) {
      await enable();
      await saveToOrganizationStore(AUTOSTART_STORE_KEY, true);
      appLogger.info("Autostart enabled by default");
      return;
    }
    const enabled = stored !== false;
    await (enabled ? enable() : disable());
    appLogger.info("Autostart initialized", { enabled });
  } catch (error) {
    appLogger.error("Failed to initialize autostart", error);
  }
}

/** Turns the login item on or off and records the choice; never fails (errors are logged). */
export async function setAutostart(enabled: boolean): Promise<void> {
  try {
    await (enabled ? enable() : disable());
    await saveToOrganizationStore(AUTOSTART_STORE_KEY, enabled);
    appLogger.info("Autostart setting changed", { enabled });
  } catch (error) {
    appLogger.error("Failed to set autostart", error);
  }
}
