// The signed-in user's id and the selected organization, kept in the secure store so every
// window and the next start find them.
import { appLogger } from "../../utils/appLogger";
import { SecureStoreKey, secureStore } from "../secureStore";

async function read(key: string, failure: string): Promise<string | null> {
  try {
    return (await secureStore.get(key)) || null;
  } catch (error) {
    appLogger.error(failure, error);
    return null;
  }
}

async function write(key: string, value: string, stored: string, cleared: string, failure: string): Promise<void> {
  try {
    if (value) await secureStore.set(key, value);
    else await secureStore.delete(key);
  } catch (error) {
    appLogger.error(failure, error);
    throw error;
  }
  if (value) appLogger.info(stored, value);
  else appLogger.info(cleared);
}

async function remove(key: string, cleared: string, failure: string): Promise<void> {
  try {
    await secureStore.delete(key);
    appLogger.info(cleared);
  } catch (error) {
    appLogger.error(failure, error);
  }
}

export const getUserId = () => read(SecureStoreKey.USER_ID, "Failed to get selected user ID");
/** An empty id clears. */
export const storeUserId = (id: string) => write(SecureStoreKey.USER_ID, id, "Selected user ID stored", "Selected user ID cleared", "Failed to store selected user ID");
export const clearUserId = () => remove(SecureStoreKey.USER_ID, "Selected user ID cleared", "Failed to clear selected user ID");

export const getSelectedOrganizationId = () => read(SecureStoreKey.SELECTED_ORGANIZATION_ID, "Failed to get selected organization ID");
/** An empty id clears. */
export const storeSelectedOrganizationId = (id: string) =>
  write(SecureStoreKey.SELECTED_ORGANIZATION_ID, id, "Selected organization ID stored", "Selected organization ID cleared", "Failed to store selected organization ID");
export const clearSelectedOrganizationId = () => remove(SecureStoreKey.SELECTED_ORGANIZATION_ID, "Selected organization ID cleared", "Failed to clear selected organization ID");
