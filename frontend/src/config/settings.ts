// Build settings of the front end. A release build sets them through VITE_* variables; the
// defaults point at the loopback stand-ins the local build and the tests use.
const env = import.meta.env;

function setting(value: string | undefined, fallback: string): string {
  return value !== undefined && value !== "" ? value : fallback;
}

export const settings = {
  /** Global origin of the application back end. */
  backendUrl: setting(env.VITE_BACKEND_URL, "http://127.0.0.1:47801"),
  /** Error-report address: scheme://publicKey@host/projectNumber. */
  errorReportDsn: setting(env.VITE_ERROR_REPORT_DSN, "http://publickey@127.0.0.1:47805/1"),
  /** Public project key of the analytics service (47 characters). */
  analyticsKey: setting(env.VITE_ANALYTICS_KEY, "phc_0000000000000000000000000000000000000000000"),
  /** Ingestion address of the analytics service. */
  analyticsHost: setting(env.VITE_ANALYTICS_HOST, "http://127.0.0.1:47806"),
  /** Address shown on the crash screen. */
  supportEmail: setting(env.VITE_SUPPORT_EMAIL, "support@quorel.app"),
} as const;
