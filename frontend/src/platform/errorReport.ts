// The error-report facility: hands the page's reports to the native error-reporting client.
import { invoke } from "./bridge";

export interface NativeBreadcrumb {
  type?: string;
  category?: string;
  message?: string;
  level?: string;
  timestamp?: number;
  data?: Record<string, unknown>;
}

export const sendEnvelope = (envelope: string) => invoke<null>("plugin:sentry|envelope", { envelope }).then(() => undefined);
export const addBreadcrumb = (breadcrumb: NativeBreadcrumb) => invoke<null>("plugin:sentry|breadcrumb", { breadcrumb }).then(() => undefined);
