// Hooks and operations the root and the main layout run but other features own (sign-in and
// session, settings store files, updates, start at login, devices, live recording, projects).
// Each feature registers its implementation here when it is built; until then the root and
// layout behave as if the feature had nothing to report (no session, no recording, no device).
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

export const AppServicesContext = createContext<AppServices>({});

export const useAppServices = () => useContext(AppServicesContext);
