// Events between this application's windows about the session.
export const AUTH_ERROR_EVENT = "auth-error";
export const AUTH_TOKENS_UPDATED_EVENT = "auth-tokens-updated";

export interface AuthErrorPayload {
  error: string;
  errorDescription?: string;
}
