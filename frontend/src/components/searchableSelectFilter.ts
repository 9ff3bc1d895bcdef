// Which options a searchable drop-down shows for a search text.
export interface SelectOption {
  value: string;
  label: string;
}

/** The options whose value or label contains the text, ignoring case; all for a blank text. */
export function filterOptions<T extends SelectOption>(options: readonly T[], search: string): T[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return [...options];
  return options.filter((o) => o.value.toLowerCase().includes(needle) || o.label.toLowerCase().includes(needle));
}
