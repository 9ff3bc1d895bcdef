// Headers of the back-end calls made outside the request caches (uploads, streamed answers):
// the bearer token read, and refreshed when due, at every call, plus the identity headers.
import { getVersion } from "../../platform/app";
import { getAuthorizationHeader } from "../auth/tokens";
import { getPlatformName } from "../../utils/platformName";
import { appStore } from "../../state/store";

export async function directCallHeaders(): Promise<Record<string, string>> {
  const [authorization, version, os] = await Promise.all([
    getAuthorizationHeader(),
    getVersion().catch(() => ""),
    getPlatformName().catch(() => ""),
  ]);
  return { ...authorization, "X-App-Version": version ?? "", "X-OS": os };
}

/** The selected region's base address, for direct calls. */
export const regionBaseUrl = () => appStore.getState().region.regionBaseUrl.replace(/\/+$/, "");
