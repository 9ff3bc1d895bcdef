// The clipboard facility (text only).
import { invoke } from "./bridge";

export const writeText = (text: string) => invoke<null>("plugin:clipboard-manager|write_text", { text }).then(() => undefined);
