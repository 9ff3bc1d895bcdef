// The error-report facility: hands the page's reports to the native error-reporting client.
import { invoke, invokeSoon } from "./bridge";

export interface NativeBreadcrumb {
  type?: string;
  category?: string;
  message?: string;
  level?: string;
  timestamp?: number;
  data?: Record<string, unknown>;
}

export const sendEnvelope = (envelope: string) => invoke<null>("plugin:sentry|envelope", { envelope }).then(() => undefined);
/** Sent with the task's other breadcrumbs and log lines, in order (see `invokeSoon`). */
export const addBreadcrumb = (breadcrumb: NativeBreadcrumb) => invokeSoon<null>("plugin:sentry|breadcrumb", { breadcrumb }).then(() => undefined);
