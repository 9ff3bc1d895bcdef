// The overlay window restores no session of its own: it learns the organization, region and user
// from "organization_changed". That event may have fired before the overlay page listened, so
// the overlay asks once with "organization_requested" and the main window answers with a fresh
// "organization_changed".
import { emit, listen } from "../../platform/event";
import { IpcEvent } from "../../platform/ipc";
import { setRegion } from "../../state/regionStore";
import type { AppStore } from "../../state/store";
import { setSelectedOrganizationId, setUserInfo } from "../../state/userStore";
import type { OrganizationChangedPayload } from "../auth/session";

function isPayload(value: unknown): value is OrganizationChangedPayload {
  const p = value as Partial<OrganizationChangedPayload> | null;
  return !!p && typeof p.organizationId === "string" && typeof p.region?.name === "string" && typeof p.region?.baseUrl === "string";
}

/** Overlay: keeps the page's state in step with the main window's organization. */
export async function followOrganization(store: Pick<AppStore, "dispatch">): Promise<() => void> {
  const unlisten = await listen<unknown>(IpcEvent.ORGANIZATION_CHANGED, ({ payload }) => {
    if (!isPayload(payload)) return;
    store.dispatch(setRegion(payload.region));
    store.dispatch(setSelectedOrganizationId(payload.organizationId));
    if (payload.userInfo) store.dispatch(setUserInfo(payload.userInfo));
  });
  await emit(IpcEvent.ORGANIZATION_REQUESTED).catch((error: unknown) => console.error("[DICTATION]: Could not ask for the organization", error));
  return unlisten;
}

/** Main window: answers the overlay's question while a session with an organization exists. */
export function answerOrganizationRequests(store: Pick<AppStore, "getState">): Promise<() => void> {
  return listen(IpcEvent.ORGANIZATION_REQUESTED, () => {
    const state = store.getState();
    const organizationId = state.user.selectedOrganizationId;
    if (state.auth.authStatus !== "authenticated" || !organizationId) return;
    const payload: OrganizationChangedPayload = { organizationId, region: { name: state.region.regionName, baseUrl: state.region.regionBaseUrl }, userInfo: state.user.info };
    void emit(IpcEvent.ORGANIZATION_CHANGED, payload).catch((error: unknown) => console.error("Failed to answer the organization request", error));
  });
}
