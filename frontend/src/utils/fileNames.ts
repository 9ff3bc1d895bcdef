// Ids that become parts of file names (organization and user settings files, histories).

/**
 * Whether an id can stand in a file name as one path component: not empty, not "." or "..",
 * no "/" or "\", no control characters.
 */
export function isSafeFileId(id: unknown): id is string {
  if (typeof id !== "string" || id === "" || id === "." || id === ".." || id.length > 200) return false;
  return !/[/\\\u0000-\u001f\u007f]/.test(id);
}

/** The last component of a path ("/home/ana/Downloads/Notes.pdf" → "Notes.pdf"). */
export function fileNameOf(path: string): string {
  return path.split(/[/\\]/).filter(Boolean).pop() ?? path;
}
