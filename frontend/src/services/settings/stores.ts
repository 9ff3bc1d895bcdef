// The two settings files: one per organization ("<organization id>-settings.json") and one per
// user ("<user id>-settings.json"), chosen by the ids in the secure store.
import { load, type Store } from "../../platform/store";
import { isSafeFileId } from "../../utils/fileNames";
import { getSelectedOrganizationId, getUserId } from "../auth/identity";

const settingsFile = (id: string) => `${id}-settings.json`;

// Each organization file is opened once per page and its handle kept.
const organizationStores = new Map<string, Promise<Store>>();

/** The selected organization's file; null without a selected organization. */
export async function getOrganizationStore(): Promise<Store | null> {
  const organizationId = await getSelectedOrganizationId();
  if (!organizationId) return null;
  return getOrganizationStoreOf(organizationId);
}

/** A given organization's file (the same cached handle); null when the id cannot name a file. */
export async function getOrganizationStoreOf(organizationId: string): Promise<Store | null> {
  if (!isSafeFileId(organizationId)) {
    console.error("[STORE]: The selected organization id cannot name a settings file");
    return null;
  }
  let handle = organizationStores.get(organizationId);
  if (!handle) {
    handle = load(settingsFile(organizationId)).catch((error: unknown) => {
      organizationStores.delete(organizationId);
      throw error;
    });
    organizationStores.set(organizationId, handle);
  }
  return handle;
}

export async function saveToOrganizationStore(key: string, value: unknown): Promise<void> {
  const store = await getOrganizationStore();
  if (!store) {
    console.error("[STORE]: No store returned, cannot save");
    return;
  }
  await store.set(key, value);
  await store.save();
}

/** The signed-in user's file; null without a stored user id. */
export async function getUserStore(): Promise<Store | null> {
  const userId = await getUserId();
  if (!userId) {
    console.warn("[STORE]: getUserId() returned null — user store unavailable");
    return null;
  }
  if (!isSafeFileId(userId)) {
    console.error("[STORE]: The stored user id cannot name a settings file");
    return null;
  }
  const store = await load(settingsFile(userId));
  console.debug(`[STORE]: getUserStore() resolved for user=${userId}`);
  return store;
}

/** The key's value, or undefined when absent or when there is no user file. */
export async function getFromUserStore<T = unknown>(key: string): Promise<T | undefined> {
  const store = await getUserStore();
  if (!store) {
    console.error("[STORE]: No user store returned, cannot get", key);
    return undefined;
  }
  const value = await store.get<T>(key);
  console.debug("[STORE]: getFromUserStore", key, value);
  return value;
}

export async function saveToUserStore(key: string, value: unknown): Promise<void> {
  const store = await getUserStore();
  if (!store) {
    console.error("[STORE]: No user store returned, cannot save", key, value);
    return;
  }
  console.debug("[STORE]: saveToUserStore", key, value);
  await store.set(key, value);
  await store.save();
}
