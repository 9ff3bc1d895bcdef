// The query text of a back-end request, written the way the back end's request signing and
// caching expect it: keys sorted, lists as repeated keys, strict percent-encoding.

export type QueryScalar = string | number | boolean;
export type QueryValue = QueryScalar | null | undefined | readonly QueryScalar[];

/** encodeURIComponent leaves ! ' ( ) * as they are; the back end wants them encoded too. */
export function encodeStrict(text: string): string {
  return encodeURIComponent(text).replace(/[!'()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
}

/**
 * Keys in ascending order; undefined values left out; null written as the bare key; a list as
 * one key=value pair per element in list order (an empty list not at all).
 */
export function encodeQuery(params: Readonly<Record<string, QueryValue>>): string {
  const parts: string[] = [];
  for (const key of Object.keys(params).sort()) {
    const value = params[key];
    const name = encodeStrict(key);
    if (value === undefined) continue;
    if (value === null) parts.push(name);
    else if (Array.isArray(value)) for (const item of value) parts.push(`${name}=${encodeStrict(String(item))}`);
    else parts.push(`${name}=${encodeStrict(String(value))}`);
  }
  return parts.join("&");
}
