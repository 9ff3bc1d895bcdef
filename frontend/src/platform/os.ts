// The operating-system facility.
import { invoke } from "./bridge";

/** "linux" here; "macos" or "windows" on those systems. */
export const platform = () => invoke<string>("plugin:os|platform");
export const arch = () => invoke<string>("plugin:os|arch");
export const locale = () => invoke<string | null>("plugin:os|locale");
