// Snippets: spoken phrases that a finished dictation replaces by longer texts.

export interface SnippetLike {
  value: string;
  replacement: string;
}

const SPECIAL = /[.*+?^${}()|[\]\\/-]/g;

/**
 * Replaces every whole-word occurrence of a snippet's value, ignoring case, by its replacement.
 * Longer values win where values overlap; the replacement text is inserted literally.
 */
export function replaceSnippets(text: string, snippets: ReadonlyArray<SnippetLike> | null | undefined): string {
  const usable = (snippets ?? []).filter((s) => typeof s?.value === "string" && s.value.length > 0);
  if (!usable.length) return text;
  const lookup = new Map<string, string>();
  for (const s of usable) {
    const key = s.value.toLowerCase();
    if (!lookup.has(key)) lookup.set(key, s.replacement);
  }
  const alternatives = [...new Set(usable.map((s) => s.value))].sort((a, b) => b.length - a.length).map((v) => v.replace(SPECIAL, "\\$&"));
  // No "u" flag: \b stays the ASCII word boundary (letters, digits, underscore).
  const pattern = new RegExp(`\\b(?:${alternatives.join("|")})\\b`, "gi");
  // A replacer function, so "$&", "$1" and the like in a replacement stay plain text.
  return text.replace(pattern, (match) => lookup.get(match.toLowerCase()) ?? match);
}
