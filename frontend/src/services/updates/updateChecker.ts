// The update check the user meets: asks the shell's updater for a newer build, asks the user,
// downloads and installs it with its progress in the log, and restarts into it.
import type { AskOptions, MessageOptions } from "../../platform/dialog";
import type { DownloadEvent, Update } from "../../platform/updater";

export interface UpdaterDeps {
  check: () => Promise<Update | null>;
  ask: (message: string, options: AskOptions) => Promise<boolean>;
  message: (text: string, options: MessageOptions) => Promise<void>;
  getVersion: () => Promise<string>;
  relaunch: () => Promise<void>;
  /** Sends "app_update"; may fail, which never stops the update. */
  recordUpdate: (previousVersion: string, targetVersion: string) => Promise<void>;
}

export interface CheckOptions {
  showNoUpdateMessage?: boolean;
}

/**
 * How a check ended: no update, the user declined, installed (and restarting), a failure, or
 * updates turned off in this build (a local build without a signing key).
 */
export type UpdateOutcome = "none" | "declined" | "installed" | "installFailed" | "checkFailed" | "updatesOff";

/** How the updater says that this build carries no signing key. */
export const UPDATES_OFF_PREFIX = "updates are turned off in this build";

const PRODUCT = "Quorel";
const MIB = 1024 * 1024;

const errorText = (error: unknown) => (error instanceof Error ? error.message : typeof error === "string" ? error : JSON.stringify(error) ?? String(error));

/**
 * Logs a download's progress at every tenth of the announced size, or at every MiB when the size
 * is not announced: one line per chunk would flood the log of a large download.
 */
export function progressLogger(log: (line: string) => void): (event: DownloadEvent) => void {
  let total: number | null = null;
  let received = 0;
  let logged = 0;
  return (event) => {
    switch (event.event) {
      case "Started":
        total = event.data.contentLength && event.data.contentLength > 0 ? event.data.contentLength : null;
        log(`[Updater] Download started, size: ${total ?? "unknown"} bytes`);
        return;
      case "Progress": {
        received += event.data.chunkLength;
        const step = total ? Math.floor((received / total) * 10) : Math.floor(received / MIB);
        if (step > logged) {
          logged = step;
          log(`[Updater] Download progress: ${received} bytes${total ? ` (${Math.min(100, step * 10)} %)` : ""}`);
        }
        return;
      }
      case "Finished":
        log("[Updater] Download finished");
    }
  };
}

/**
 * One check at a time: a call while another runs joins it (and, when it asks for them, turns the
 * no-update and failure messages on for the joined run), so the user never gets two questions.
 */
export function createUpdateChecker(deps: UpdaterDeps): (options?: CheckOptions) => Promise<UpdateOutcome> {
  let running: { promise: Promise<UpdateOutcome>; tell: boolean } | null = null;

  const run = async (flight: { tell: boolean }): Promise<UpdateOutcome> => {
    let update: Update | null;
    try {
      update = await deps.check();
    } catch (error) {
      // Not a failure: a build without a signing key never installs anything, and says so.
      if (errorText(error).startsWith(UPDATES_OFF_PREFIX)) {
        console.info("[Updater] Updates are turned off in this build");
        if (flight.tell) await deps.message(`Updates are turned off in this build of ${PRODUCT}: it was built without an update signing key.`, { title: "Updates Unavailable", kind: "info" }).catch(() => {});
        return "updatesOff";
      }
      console.error("[Updater] Error checking for app updates:", error);
      if (flight.tell) await deps.message(`Failed to check for updates: ${errorText(error)}`, { title: "Update Check Failed", kind: "error" }).catch(() => {});
      return "checkFailed";
    }
    if (!update) {
      console.debug("[Updater] No update available");
      if (flight.tell) await deps.message(`You're running the latest version of ${PRODUCT}.`, { title: "No Updates Available", kind: "info" }).catch(() => {});
      return "none";
    }
    const yes = await deps.ask(`\nUpdate to ${update.version} is available!\n        `, { title: "Update Now!", kind: "info", yesLabel: "Update", noLabel: "Cancel" }).catch(() => false);
    if (!yes) return "declined";

    try {
      console.debug("[Updater] Starting download and install...");
      await update.downloadAndInstall(progressLogger((line) => console.debug(line)));
    } catch (error) {
      console.error("[Updater] Error during download/install:", error);
      await deps.message(`Failed to install update: ${errorText(error)}`, { title: "Update Failed", kind: "error" }).catch(() => {});
      return "installFailed";
    }

    try {
      await deps.recordUpdate(await deps.getVersion(), update.version);
    } catch (error) {
      console.error("[Updater] Failed to capture the update event:", error);
    }

    console.debug("[Updater] Update installed, relaunching...");
    try {
      await deps.relaunch();
    } catch (error) {
      // The new program is in place; only the restart failed, so nothing needs installing again.
      console.error("[Updater] Relaunch after the update failed:", error);
      await deps
        .message(`${PRODUCT} was updated to ${update.version}. Please restart ${PRODUCT} to use the new version.`, { title: "Update Installed", kind: "info" })
        .catch(() => {});
    }
    return "installed";
  };

  return (options = {}) => {
    if (running) {
      running.tell ||= options.showNoUpdateMessage === true;
      return running.promise;
    }
    const flight = { tell: options.showNoUpdateMessage === true, promise: Promise.resolve<UpdateOutcome>("none") };
    flight.promise = run(flight).finally(() => {
      running = null;
    });
    running = flight;
    return flight.promise;
  };
}
