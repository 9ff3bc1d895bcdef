// The session of the full window: user information, the organization worked in (and with it
// the data region), and the announcement to the other windows.
import { emit } from "../../platform/event";
import { IpcCommand, IpcEvent, invokeCommand } from "../../platform/ipc";
import { setAuthStatus } from "../../state/authStore";
import type { AppDispatch } from "../../state/store";
import { setRegion } from "../../state/regionStore";
import type { Membership, UserInfo } from "../../state/types";
import { setSelectedOrganizationId, setUserInfo } from "../../state/userStore";
import { appLogger } from "../../utils/appLogger";
import { isSafeFileId } from "../../utils/fileNames";
import { globalApi } from "../api/globalApi";
import { AnalyticsEvent, identifyUser, trackEvent } from "../telemetry/analytics";
import { getSelectedOrganizationId, storeSelectedOrganizationId, storeUserId } from "./identity";
import { logout, onSessionEnd } from "./logout";
import { getStoredTokens, type Tokens } from "./tokens";
import { SecureStoreKey, secureStore } from "../secureStore";

export interface SessionStore {
  dispatch: AppDispatch;
  getState: () => { user: { info: UserInfo | null; selectedOrganizationId: string | null } };
}

export interface OrganizationChangedPayload {
  organizationId: string;
  region: { name: string; baseUrl: string };
  userInfo: UserInfo | null;
}

/** The stored organization when the user is still a member of it, else the first membership. */
export function chooseMembership(memberships: readonly Membership[], storedOrganizationId: string | null): Membership | undefined {
  return memberships.find((m) => m.organization_id === storedOrganizationId) ?? memberships[0];
}

async function selectOrganization(store: SessionStore, membership: Membership, info: UserInfo | null): Promise<void> {
  await storeSelectedOrganizationId(membership.organization_id);
  const region = { name: membership.region.name, baseUrl: membership.region.api_host };
  const payload: OrganizationChangedPayload = { organizationId: membership.organization_id, region, userInfo: info };
  await emit(IpcEvent.ORGANIZATION_CHANGED, payload);
  store.dispatch(setRegion(region));
  store.dispatch(setSelectedOrganizationId(membership.organization_id));
}

// The user-information answer of the last restore or sign-in stays cached for the session:
// its subscription is held until the next fetch or the logout.
let userInfoSubscription: { unsubscribe: () => void } | undefined;
onSessionEnd(() => {
  userInfoSubscription?.unsubscribe();
  userInfoSubscription = undefined;
});

// Ids become file names (settings files, histories); memberships whose id cannot be one are left out.
function usableMemberships(info: UserInfo): Membership[] {
  const memberships = Array.isArray(info.memberships) ? info.memberships : [];
  const usable = memberships.filter((m) => isSafeFileId(m?.organization_id) && typeof m.region?.api_host === "string");
  if (usable.length !== memberships.length) appLogger.warn("Ignoring memberships with unusable organization ids", { ignored: memberships.length - usable.length });
  return usable;
}

/** Session restore at start and the end of every sign-in. */
export async function fetchUserInfo(store: SessionStore): Promise<void> {
  try {
    appLogger.info("Fetching user info");
    const previous = userInfoSubscription;
    const request = store.dispatch(globalApi.endpoints.getUserInfo.initiate(undefined, { forceRefetch: true }));
    userInfoSubscription = request;
    previous?.unsubscribe();
    const result = await request;
    if (result.error) {
      appLogger.error("Error fetching user info", result.error);
      return;
    }
    const answer = result.data;
    if (!answer) {
      await logout(store);
      appLogger.error("Login failed: could not fetch user info");
      return;
    }
    if (!isSafeFileId(answer.id)) throw new Error("User info has an unusable user id");
    const memberships = usableMemberships(answer);
    if (memberships.length === 0) throw new Error("User has no memberships");
    const info: UserInfo = { ...answer, memberships };

    appLogger.info("User info fetched successfully", { userId: info.id, email: info.email });
    identifyUser(info.id, info.email);
    await storeUserId(info.id);
    store.dispatch(setUserInfo(info));

    const membership = chooseMembership(memberships, await getSelectedOrganizationId())!;
    await selectOrganization(store, membership, info);
    store.dispatch(setAuthStatus("authenticated"));

    invokeCommand(IpcCommand.CHECK_FIRST_INSTALL).then(
      (firstInstall) => {
        if (firstInstall === true) trackEvent(AnalyticsEvent.APP_INSTALL, { organizationId: membership.organization_id, membership });
      },
      (error) => appLogger.error("Failed to check first install", error),
    );
  } catch (error) {
    appLogger.error("Error fetching user info", error);
  }
}

/**
 * The session restore at start. Without stored tokens the user-information request cannot
 * succeed (it carries no token, and its 401 answer ends the session), so the session is ended
 * here without it; and when none of the session's keys is stored either, there is nothing to end
 * (a first start): deleting absent keys, each a write of the secure store, is left out.
 * `storedTokens`: a read of the stored tokens already under way, when the caller needs them too.
 */
export async function restoreSession(store: SessionStore, storedTokens: Promise<Tokens | null> = getStoredTokens()): Promise<void> {
  if (await storedTokens) {
    await fetchUserInfo(store);
    return;
  }
  const keys = Object.values(SecureStoreKey);
  // A key that cannot be read counts as stored: the logout then tries to delete it.
  const stored = await Promise.all(keys.map((key) => secureStore.get(key).then(Boolean, () => true)));
  if (stored.some(Boolean)) await logout(store);
  else appLogger.info("No stored session to restore");
}

/** Makes another membership the selected organization; choosing the selected one does nothing. */
export async function switchOrganization(store: SessionStore, membership: Membership): Promise<void> {
  const { info, selectedOrganizationId } = store.getState().user;
  if (membership.organization_id === selectedOrganizationId) return;
  if (!isSafeFileId(membership.organization_id)) throw new Error("Unusable organization id");
  await selectOrganization(store, membership, info);
}
