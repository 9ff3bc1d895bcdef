// The start-at-login facility.
import { invoke } from "./bridge";

export const enable = () => invoke<null>("plugin:autostart|enable").then(() => undefined);
export const disable = () => invoke<null>("plugin:autostart|disable").then(() => undefined);
export const isEnabled = () => invoke<boolean>("plugin:autostart|is_enabled");
