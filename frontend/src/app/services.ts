// The implementations features register for the root and the main layout (see AppServices).
import type { AppServices } from "./appServices";

export const appServices: AppServices = {};
