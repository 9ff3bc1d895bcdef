// Snippets: a spoken phrase replaced by a text of the user's in dictation.

export interface Snippet {
  /** A random UUID given when the snippet is created. */
  id: string;
  /** Trimmed, 1 to MAX_SNIPPET_VALUE_LENGTH characters. */
  value: string;
  /** 1 to MAX_SNIPPET_REPLACEMENT_LENGTH characters, not trimmed. */
  replacement: string;
}

export const MAX_SNIPPET_VALUE_LENGTH = 50;
export const MAX_SNIPPET_REPLACEMENT_LENGTH = 350;
/** Per organization. */
export const MAX_SNIPPETS = 50;

export function isValidSnippet(value: unknown): value is Snippet {
  if (!value || typeof value !== "object") return false;
  const s = value as Record<string, unknown>;
  return (
    typeof s.id === "string" &&
    s.id !== "" &&
    typeof s.value === "string" &&
    s.value.trim().length >= 1 &&
    s.value.trim().length <= MAX_SNIPPET_VALUE_LENGTH &&
    typeof s.replacement === "string" &&
    s.replacement.length >= 1 &&
    s.replacement.length <= MAX_SNIPPET_REPLACEMENT_LENGTH
  );
}
