// The update check of this page, over the shell's updater, dialog, app and process facilities.
import { getVersion } from "../../platform/app";
import { ask, message } from "../../platform/dialog";
import { relaunch } from "../../platform/process";
import { check } from "../../platform/updater";
import { secureStore, SecureStoreKey } from "../secureStore";
import { AnalyticsEvent, trackEvent } from "../telemetry/analytics";
import { createUpdateChecker, type CheckOptions } from "./updateChecker";

export const checkForUpdatesWithOutcome = createUpdateChecker({
  check,
  ask,
  message,
  getVersion,
  relaunch,
  recordUpdate: async (previousVersion, targetVersion) => {
    const organizationId = (await secureStore.get(SecureStoreKey.SELECTED_ORGANIZATION_ID).catch(() => null)) ?? "";
    trackEvent(AnalyticsEvent.APP_UPDATE, { organizationId }, { previousVersion, targetVersion });
  },
});

/** Never fails towards its caller: every failure is logged and, where asked, shown. */
export async function checkForUpdates(options?: CheckOptions): Promise<void> {
  await checkForUpdatesWithOutcome(options);
}
