// The secure store (the platform credential store behind native commands). Values are never logged.
import { IpcCommand, invokeCommand } from "../platform/ipc";

function logged<T>(what: "get" | "set" | "delete", key: string, call: Promise<T>): Promise<T> {
  return call.catch((error: unknown) => {
    console.error(`Secure storage: failed to ${what} key`, { key, error });
    throw error;
  });
}

export const secureStore = {
  get: (key: string) => logged("get", key, invokeCommand<string | null>(IpcCommand.SECURE_STORE_GET, { key })),
  set: (key: string, value: string) => logged("set", key, invokeCommand<null>(IpcCommand.SECURE_STORE_SET, { key, value })).then(() => undefined),
  delete: (key: string) => logged("delete", key, invokeCommand<null>(IpcCommand.SECURE_STORE_DELETE, { key })).then(() => undefined),
};

export const SecureStoreKey = {
  ACCESS_TOKEN: "auth_access_token",
  REFRESH_TOKEN: "auth_refresh_token",
  EXPIRES_AT: "auth_expires_at",
  SELECTED_ORGANIZATION_ID: "selected_organization_id",
  USER_ID: "user_id",
} as const;
