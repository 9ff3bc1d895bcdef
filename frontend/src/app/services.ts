// The implementations features register for the root and the main layout (see AppServices).
// Operations a user starts load their feature's code when first called, so the first screen does
// not wait for it; those of the start sequence and the hooks are needed at once.
import { skipToken } from "@reduxjs/toolkit/query";
import type { ReactNode } from "react";
import { createElement, Suspense } from "react";
import { useActiveDeviceLabel } from "../components/devices/DeviceMonitorProvider";
import { useIsLiveRecording } from "../services/recording/RecordingContext";
import { useListProjectsQuery } from "../services/api/globalApi";
import { restoreSession, switchOrganization } from "../services/auth/session";
import { getStoredTokens } from "../services/auth/tokens";
import { initAutostart } from "../services/settings/autostart";
import { getFromUserStore, saveToUserStore } from "../services/settings/stores";
import { checkForUpdates } from "../services/updates/checkForUpdates";
import { appStore } from "../state/store";
import type { AppServices } from "./appServices";
import { LoadingScreen } from "./LoadingScreen";
import { useMainLayoutHooks } from "./mainLayoutHooks";
import { loadLoginScreen, loadMainScreen, RoutedProviders as RoutedProvidersCode } from "./screenModules";

// Asked again whenever the main layout comes up (after sign-in, after the onboarding, after a
// reload of the page), not only on the first use in this page's life.
function useProjects(organizationId: string | null) {
  return useListProjectsQuery(organizationId ? { organization_id: organizationId } : skipToken, { refetchOnMountOrArgChange: true }).data?.projects;
}

// The live session sits inside device monitoring and around the router; it shows the loading
// screen while its code arrives (the main screen waits for that code, so it rarely does).
function RoutedProviders({ children }: { children: ReactNode }) {
  return createElement(Suspense, { fallback: createElement(LoadingScreen) }, createElement(RoutedProvidersCode, { children }));
}

export const appServices: AppServices = {
  handleDeepLink: async (url) => (await import("../services/auth/deepLinks")).createDeepLinkHandler(appStore)(url),
  checkForUpdates,
  initAutostart,
  fetchUserInfo: () => {
    // The screen most likely to follow (the main screen with a stored session, else the sign-in
    // screen) has its code fetched and run while the restore waits, rather than after it; both
    // go by one read of the stored tokens.
    const tokens = getStoredTokens();
    void tokens.then((stored) => (stored ? loadMainScreen() : loadLoginScreen()).catch(() => {}));
    return restoreSession(appStore, tokens);
  },
  getFromUserStore,
  saveToUserStore,
  startOAuthLogin: async () => (await import("../services/auth/oauthFlow")).startOAuthLogin(),
  logout: async () => (await import("../services/auth/logout")).logout(appStore),
  switchOrganization: (membership) => switchOrganization(appStore, membership),
  useProjects,
  useMainLayoutHooks,
  useActiveDeviceLabel,
  useLiveRecording: useIsLiveRecording,
  RoutedProviders,
};
