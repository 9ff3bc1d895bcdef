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
  /** Client id of this application at the back end's OAuth authorization server. */
  oauthClientId: setting(env.VITE_OAUTH_CLIENT_ID, "MobileApp"),
  /** Origin of the web application; the terms and privacy pages live there. */
  webAppUrl: setting(env.VITE_WEB_APP_URL, "http://127.0.0.1:47801"),
  /** Invitation to the user community, opened from the settings page. */
  communityInviteUrl: setting(env.VITE_COMMUNITY_INVITE_URL, "http://127.0.0.1:47801/community"),
  /** Origin of the real-time recognition service (ws: or wss:); a key answer may name another address. */
  recognitionUrl: setting(env.VITE_RECOGNITION_URL, "ws://127.0.0.1:47803"),
  /** Address shown on the crash screen. */
  supportEmail: setting(env.VITE_SUPPORT_EMAIL, "support@quorel.app"),
} as const;
