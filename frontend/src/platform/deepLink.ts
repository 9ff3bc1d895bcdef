// The deep-link facility: "quorel:" URLs the program was started with or receives later.
import { invoke, listen, type UnlistenFn } from "./bridge";

export const NEW_URL_EVENT = "deep-link://new-url";

export const getCurrent = () => invoke<string[] | null>("plugin:deep-link|get_current");

export function onOpenUrl(handler: (urls: string[]) => void): Promise<UnlistenFn> {
  return listen<string[]>(NEW_URL_EVENT, (record) => handler(record.payload));
}
