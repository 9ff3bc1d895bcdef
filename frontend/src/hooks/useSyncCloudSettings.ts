// Writes the back end's copy of the desktop settings into the selected organization's file,
// once per organization and page load.
import { skipToken } from "@reduxjs/toolkit/query";
import { useEffect } from "react";
import { useAppSelector } from "../app/hooks";
import { useGetUserInfoQuery } from "../services/api/globalApi";
import { checkCloudSettings } from "../services/settings/cloudSettings";
import { saveDesktopAppSettings } from "../services/settings/desktopAppSettings";
import { isBuiltInTextStyleId } from "../services/settings/textStyles";
import { useCustomTextStyles } from "./useCustomTextStyles";

// Organizations synchronised since the page loaded; a sign-out does not empty it.
const synchronised = new Set<string>();

export function useSyncCloudSettings(): void {
  const organizationId = useAppSelector((s) => s.user.selectedOrganizationId);
  // The answer cached at sign-in or start; no new request is made for it.
  const { data: info } = useGetUserInfoQuery(organizationId ? undefined : skipToken);
  const { customStyles, isLoaded } = useCustomTextStyles();

  useEffect(() => {
    if (!info || !organizationId || synchronised.has(organizationId)) return;
    const text = info.settings?.desktop_app_settings;
    if (!text) return;
    if (!isLoaded) return;
    let current = true;
    (async () => {
      let parsed: unknown;
      try {
        parsed = JSON.parse(text);
      } catch (error) {
        console.error("[useSyncCloudSettings]: Failed to parse settings response", error);
        return;
      }
      const checked = checkCloudSettings(parsed);
      if (!checked) {
        console.error("[useSyncCloudSettings]: Failed to parse settings response", new Error("settings are not an object"));
        return;
      }
      if (checked.rejected.length) console.warn("[useSyncCloudSettings]: Ignoring invalid settings keys", checked.rejected);
      const { settings } = checked;
      if (settings.textStyle !== undefined && !isBuiltInTextStyleId(settings.textStyle) && !customStyles.some((s) => s.id === settings.textStyle)) {
        settings.textStyle = "plain";
      }
      if (!current) return;
      await saveDesktopAppSettings(settings, false);
      synchronised.add(organizationId);
    })();
    return () => {
      current = false;
    };
  }, [info, organizationId, customStyles, isLoaded]);
}
