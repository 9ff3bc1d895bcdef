// Names of new transcription records: "Recording-YYYY-MM-DD-HH-mm" for a recording, the file's
// own name for a picked file ("Upload-…" when it has none besides its extension).
const two = (n: number) => String(n).padStart(2, "0");

export function localStamp(date: Date): string {
  return [date.getFullYear(), two(date.getMonth() + 1), two(date.getDate()), two(date.getHours()), two(date.getMinutes())].join("-");
}

export const recordingName = (date: Date) => `Recording-${localStamp(date)}`;

export function uploadName(filePath: string, date: Date): string {
  const base = filePath.split(/[\\/]/).pop() ?? "";
  const dot = base.lastIndexOf(".");
  const name = (dot >= 0 ? base.slice(0, dot) : base).trim();
  return name || `Upload-${localStamp(date)}`;
}

/** The file's extension in lower case, or "" when it has none. */
export function extensionOf(filePath: string): string {
  const base = filePath.split(/[\\/]/).pop() ?? "";
  const dot = base.lastIndexOf(".");
  return dot >= 0 ? base.slice(dot + 1).toLowerCase() : "";
}

/** The file's name without its folders, as the user knows it. */
export function fileName(filePath: string): string {
  return filePath.split(/[\\/]/).pop() || filePath;
}
