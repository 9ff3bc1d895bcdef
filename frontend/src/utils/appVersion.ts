// The running application's version, asked from the shell once when the page loads.
import { getVersion } from "../platform/app";

let appVersion: string | undefined;

export function requestAppVersion(): Promise<void> {
  return getVersion().then(
    (version) => {
      appVersion = version;
    },
    (error) => console.error("[App] Failed to read the application version:", error),
  );
}

/** Undefined until the shell has answered. */
export const getAppVersion = () => appVersion;
