// Recordings served by the native "stream" scheme. WebKitGTK's media element cannot read a
// custom scheme (its player accepts only blob, data, file and http(s) sources), so a recording is
// fetched whole through the scheme and played from a Blob URL.

/** "stream://localhost/<id>", the id percent-encoded as one URI component. */
export function recordingStreamUrl(id: string): string {
  return `stream://localhost/${encodeURIComponent(id)}`;
}

/**
 * A Blob URL holding the whole recording; the caller revokes it with URL.revokeObjectURL.
 * Rejects when the scheme answers anything but the file.
 */
export async function fetchRecordingBlobUrl(id: string, signal?: AbortSignal): Promise<string> {
  const response = await globalThis.fetch(recordingStreamUrl(id), { signal });
  if (!response.ok) throw new Error(`recording ${id} answered ${response.status}`);
  const blob = await response.blob();
  return URL.createObjectURL(blob.type ? blob : new Blob([blob], { type: "audio/wav" }));
}
