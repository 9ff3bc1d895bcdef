// Keeps credentials out of log lines and error-report breadcrumbs: access and refresh tokens,
// temporary speech keys, sign-in codes and verifiers, passwords.

export const REDACTED = "[redacted]";

/** Whether an object key names a credential (compared without case, "_" or "-"). */
export function isSecretKey(key: string): boolean {
  const k = key.toLowerCase().replace(/[^a-z0-9]/g, "");
  return (
    k.includes("token") ||
    k.includes("secret") ||
    k.includes("password") ||
    k.includes("verifier") ||
    k.includes("apikey") ||
    k === "authorization" ||
    k === "code" ||
    k === "authcode"
  );
}

const BEARER = /\b(Bearer)\s+[A-Za-z0-9\-._~+/]+=*/gi;
const QUERY_SECRET = /([?&#](?:code|code_verifier|access_token|refresh_token|token|api_key)=)[^&#\s"']*/gi;

/** Removes credentials that appear inside free text (bearer values, URL query parameters). */
export function redactText(text: string): string {
  return text.replace(BEARER, `$1 ${REDACTED}`).replace(QUERY_SECRET, `$1${REDACTED}`);
}

/**
 * A JSON-safe copy of a value with credential keys masked, cycles replaced by "[Circular]" and
 * values JSON cannot carry (undefined, functions, symbols, big integers, errors) written as text.
 */
export function sanitize(value: unknown, seen: WeakSet<object> = new WeakSet()): unknown {
  if (value === null) return null;
  switch (typeof value) {
    case "string":
      return redactText(value);
    case "number":
    case "boolean":
      return value;
    case "bigint":
      return `${value.toString()}n`;
    case "undefined":
      return "undefined";
    case "function":
      return `[Function ${value.name || "anonymous"}]`;
    case "symbol":
      return value.toString();
  }
  const obj = value as object;
  if (seen.has(obj)) return "[Circular]";
  if (obj instanceof Error) {
    // The webview's stack holds only the frames ("f@app://…"), not the reason: lead with it.
    const reason = `${obj.name}: ${obj.message}`;
    const stack = obj.stack ?? "";
    return redactText(!stack ? reason : stack.startsWith(reason) ? stack : `${reason}\n${stack}`);
  }
  if (obj instanceof Date) return Number.isNaN(obj.getTime()) ? "Invalid Date" : obj.toISOString();
  seen.add(obj);
  try {
    if (Array.isArray(obj)) return obj.map((item) => sanitize(item, seen));
    const out: Record<string, unknown> = {};
    for (const key of Object.keys(obj)) {
      let item: unknown;
      try {
        item = (obj as Record<string, unknown>)[key];
      } catch {
        item = "[unreadable]";
      }
      out[key] = isSecretKey(key) ? REDACTED : sanitize(item, seen);
    }
    return out;
  } finally {
    seen.delete(obj);
  }
}
