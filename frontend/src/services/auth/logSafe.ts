// Log-safe forms of what the authorization server answers: its bodies carry tokens.
import { REDACTED, redactText, sanitize } from "../../utils/redact";

const TOKEN_FIELD = /("?(?:access_token|refresh_token|id_token|code)"?\s*[:=]\s*"?)[^"&,\s}]+/gi;

/** The body with every token value masked, cut to `max` characters after masking. */
export function redactTokenBody(text: string, max = 500): string {
  let safe: string;
  try {
    safe = JSON.stringify(sanitize(JSON.parse(text)));
  } catch {
    safe = redactText(text).replace(TOKEN_FIELD, `$1${REDACTED}`);
  }
  return safe.slice(0, max);
}
