// The implementations features register for the root and the main layout (see AppServices).
import { skipToken } from "@reduxjs/toolkit/query";
import type { ReactNode } from "react";
import { createElement } from "react";
import { DeviceMonitorProvider, useActiveDeviceLabel } from "../components/devices/DeviceMonitorProvider";
import { RecordingProvider } from "../components/recording/RecordingProvider";
import { useIsLiveRecording } from "../services/recording/RecordingContext";
import { useListProjectsQuery } from "../services/api/globalApi";
import { createDeepLinkHandler } from "../services/auth/deepLinks";
import { logout } from "../services/auth/logout";
import { startOAuthLogin } from "../services/auth/oauthFlow";
import { fetchUserInfo, switchOrganization } from "../services/auth/session";
import { initAutostart } from "../services/settings/autostart";
import { getFromUserStore, saveToUserStore } from "../services/settings/stores";
import { checkForUpdates } from "../services/updates/checkForUpdates";
import { appStore } from "../state/store";
import type { AppServices } from "./appServices";
import { useMainLayoutHooks } from "./mainLayoutHooks";

function useProjects(organizationId: string | null) {
  return useListProjectsQuery(organizationId ? { organization_id: organizationId } : skipToken).data?.projects;
}

// The live session sits inside device monitoring and around the router.
function RoutedProviders({ children }: { children: ReactNode }) {
  return createElement(DeviceMonitorProvider, null, createElement(RecordingProvider, null, children));
}

export const appServices: AppServices = {
  handleDeepLink: createDeepLinkHandler(appStore),
  checkForUpdates,
  initAutostart,
  fetchUserInfo: () => fetchUserInfo(appStore),
  getFromUserStore,
  saveToUserStore,
  startOAuthLogin,
  logout: () => logout(appStore),
  switchOrganization: (membership) => switchOrganization(appStore, membership),
  useProjects,
  useMainLayoutHooks,
  useActiveDeviceLabel,
  useLiveRecording: useIsLiveRecording,
  RoutedProviders,
};
