// Requests to the authorization server's token endpoint. They carry only the form's content
// type: no access token and no identity headers.
import { fetch as nativeFetch } from "../../platform/http";
import { tokenUrl } from "./oauthSettings";

export function postTokenForm(form: Record<string, string>): Promise<Response> {
  return nativeFetch(tokenUrl(), {
    method: "POST",
    headers: { "Content-Type": "application/x-www-form-urlencoded" },
    body: new URLSearchParams(form).toString(),
  });
}

/** The body as JSON when it is JSON, else null. */
export function parseJsonObject(text: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}
