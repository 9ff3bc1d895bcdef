// The opener facility: hands a URL to the system's default handler (browser, mail client).
import { invoke } from "./bridge";

export const openUrl = (url: string) => invoke<null>("plugin:opener|open_url", { url }).then(() => undefined);
export const revealItemInDir = (path: string) => invoke<null>("plugin:opener|reveal_item_in_dir", { path }).then(() => undefined);
