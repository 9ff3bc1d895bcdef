// Hooks and operations the root and the main layout run but other features own (sign-in and
// session, settings store files, updates, start at login, devices, live recording, projects).
// Each feature registers its implementation in app/services.ts. `completeRegistry` checks that
// every one is there and names what is missing, so a missing feature is found at once rather
// than behaving as "nothing to report". Unit tests may render a piece with only the services it
// needs.
import { createContext, useContext } from "react";
import type { Membership, Project } from "../state/types";

export interface AppServices {
  /** Runs a "quorel:" URL (for example the sign-in redirect). */
  handleDeepLink?: (url: string) => Promise<void> | void;
  checkForUpdates?: (options?: { showNoUpdateMessage?: boolean }) => Promise<void>;
  initAutostart?: () => Promise<void>;
  /** Restores the session from the secure store; sets authStatus when it succeeds. */
  fetchUserInfo?: () => Promise<void>;
  /** Reads a key of the signed-in user's settings file; undefined when absent or unreadable. */
  getFromUserStore?: (key: string) => Promise<unknown>;
  saveToUserStore?: (key: string, value: unknown) => Promise<void>;
  startOAuthLogin?: () => Promise<void>;
  logout?: () => Promise<void>;
  switchOrganization?: (membership: Membership) => Promise<void>;
  /** The selected organization's projects; undefined while unknown or when the list failed. */
  useProjects?: (organizationId: string | null) => Project[] | undefined;
  /** Whether a live recording session runs in this window. */
  useLiveRecording?: () => boolean;
  /** Label of the active input device, or null. */
  useActiveDeviceLabel?: () => string | null;
  /** Hooks that live as long as the main layout; the shortcut set-up error feeds its banner. */
  useMainLayoutHooks?: () => { shortcutError: string | null; setShortcutError: (error: string | null) => void };
  /** Wraps the routed application (device monitoring, recording session providers). */
  RoutedProviders?: (props: { children: React.ReactNode }) => React.ReactNode;
}

// Every service, listed once; the compiler holds the list to the interface.
const SERVICE_KEYS: Record<keyof AppServices, true> = {
  handleDeepLink: true,
  checkForUpdates: true,
  initAutostart: true,
  fetchUserInfo: true,
  getFromUserStore: true,
  saveToUserStore: true,
  startOAuthLogin: true,
  logout: true,
  switchOrganization: true,
  useProjects: true,
  useLiveRecording: true,
  useActiveDeviceLabel: true,
  useMainLayoutHooks: true,
  RoutedProviders: true,
};
export const APP_SERVICE_KEYS = Object.keys(SERVICE_KEYS) as (keyof AppServices)[];

/** The registry when it provides every service; otherwise throws, naming what is missing. */
export function completeRegistry(services: AppServices): Required<AppServices> {
  const missing = APP_SERVICE_KEYS.filter((key) => typeof services[key] !== "function");
  if (missing.length > 0) throw new Error(`The start-up registry provides no ${missing.join(", ")}`);
  return services as Required<AppServices>;
}

export const AppServicesContext = createContext<AppServices>({});

export const useAppServices = () => useContext(AppServicesContext);
