/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_BACKEND_URL?: string;
  readonly VITE_ERROR_REPORT_DSN?: string;
  readonly VITE_ANALYTICS_KEY?: string;
  readonly VITE_ANALYTICS_HOST?: string;
  readonly VITE_SUPPORT_EMAIL?: string;
  readonly VITE_OAUTH_CLIENT_ID?: string;
  readonly VITE_WEB_APP_URL?: string;
  readonly VITE_RECOGNITION_URL?: string;
}
