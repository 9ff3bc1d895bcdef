// Rules of custom text styles and snippets as the editors check them, and the fallback of a
// deleted style.
import { MAX_SNIPPET_REPLACEMENT_LENGTH, MAX_SNIPPET_VALUE_LENGTH, type Snippet } from "./snippets";
import { isBuiltInTextStyleId } from "./textStyles";

export const MAX_STYLE_NAME_LENGTH = 24;
export const NEW_STYLE_COLOR = "#7f7f7f";

export interface StyleForm {
  prompt: string;
  name: string;
  color: string;
}

/** The first rule each field breaks (trimmed texts are checked; the texts are stored as typed). */
export function validateStyle(form: StyleForm): Partial<Record<keyof StyleForm, string>> {
  const errors: Partial<Record<keyof StyleForm, string>> = {};
  if (!form.prompt.trim()) errors.prompt = "Style description is required";
  const name = form.name.trim();
  if (!name) errors.name = "Name is required";
  else if (name.length > MAX_STYLE_NAME_LENGTH) errors.name = `Name should be at most ${MAX_STYLE_NAME_LENGTH} characters`;
  else if (isBuiltInTextStyleId(name)) errors.name = "Please choose a different name";
  if (!form.color.trim()) errors.color = "Color is required";
  return errors;
}

export interface SnippetForm {
  value: string;
  replacement: string;
}

export function validateSnippet(form: SnippetForm): Partial<Record<keyof SnippetForm, string>> {
  const errors: Partial<Record<keyof SnippetForm, string>> = {};
  const value = form.value.trim();
  if (!value) errors.value = "Snippet is required";
  else if (value.length > MAX_SNIPPET_VALUE_LENGTH) errors.value = `Snippet must be at most ${MAX_SNIPPET_VALUE_LENGTH} characters`;
  if (form.replacement.length === 0) errors.replacement = "Replacement is required";
  else if (form.replacement.length > MAX_SNIPPET_REPLACEMENT_LENGTH) errors.replacement = `Replacement must be at most ${MAX_SNIPPET_REPLACEMENT_LENGTH} characters`;
  return errors;
}

/** The list after a valid submit: an edit keeps its place, a new snippet is appended. */
export function applySnippet(list: readonly Snippet[], form: SnippetForm, editedId: string | null, newId: () => string): Snippet[] {
  const value = form.value.trim();
  if (editedId && list.some((s) => s.id === editedId)) return list.map((s) => (s.id === editedId ? { ...s, value, replacement: form.replacement } : s));
  return [...list, { id: newId(), value, replacement: form.replacement }];
}

/** Snippets whose value or replacement contains the trimmed query, case ignored. */
export function filterSnippets(list: readonly Snippet[], query: string): Snippet[] {
  const q = query.trim().toLowerCase();
  if (!q) return [...list];
  return list.filter((s) => s.value.toLowerCase().includes(q) || s.replacement.toLowerCase().includes(q));
}
