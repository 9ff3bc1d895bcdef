// The implementations features register for the root and the main layout (see AppServices).
import { skipToken } from "@reduxjs/toolkit/query";
import { DeviceMonitorProvider, useActiveDeviceLabel } from "../components/devices/DeviceMonitorProvider";
import { useListProjectsQuery } from "../services/api/globalApi";
import { createDeepLinkHandler } from "../services/auth/deepLinks";
import { logout } from "../services/auth/logout";
import { startOAuthLogin } from "../services/auth/oauthFlow";
import { fetchUserInfo, switchOrganization } from "../services/auth/session";
import { initAutostart } from "../services/settings/autostart";
import { getFromUserStore, saveToUserStore } from "../services/settings/stores";
import { appStore } from "../state/store";
import type { AppServices } from "./appServices";
import { useMainLayoutHooks } from "./mainLayoutHooks";

function useProjects(organizationId: string | null) {
  return useListProjectsQuery(organizationId ? { organization_id: organizationId } : skipToken).data?.projects;
}

export const appServices: AppServices = {
  handleDeepLink: createDeepLinkHandler(appStore),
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
  RoutedProviders: DeviceMonitorProvider,
};
