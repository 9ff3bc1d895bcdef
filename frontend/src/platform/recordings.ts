// Recordings served by the native "stream" scheme. WebKitGTK's media element cannot read a
// custom scheme (its player accepts only blob, data, file and http(s) sources), so a recording is
// fetched through the scheme and played from a Blob URL.
//
// The file is fetched in byte ranges, a few at a time, and the Blob made of the parts. One answer
// of the whole file (an hour is 115 MB) took twice as long and, when its body became a Blob, held
// the page's thread for seconds at once; the parts are small Blobs that the final one only
// refers to.

/** Bytes asked for per ranged request: the most the scheme serves in one answer. */
export const RECORDING_PART_BYTES = 1_024_000;
const PARTS_IN_FLIGHT = 4;

/** "stream://localhost/<id>", the id percent-encoded as one URI component. */
export function recordingStreamUrl(id: string): string {
  return `stream://localhost/${encodeURIComponent(id)}`;
}

/** First byte and total size of a ranged answer ("bytes 0-1023999/115200044"), or null. */
function rangeOf(response: Response): { first: number; size: number } | null {
  const match = /^bytes (\d+)-(\d+)\/(\d+)$/.exec(response.headers.get("Content-Range") ?? "");
  return match ? { first: Number(match[1]), size: Number(match[3]) } : null;
}

/**
 * A Blob URL holding the whole recording; the caller revokes it with URL.revokeObjectURL.
 * Rejects when the scheme answers anything but the file, or a part other than the one asked for.
 */
export async function fetchRecordingBlobUrl(id: string, signal?: AbortSignal): Promise<string> {
  const url = recordingStreamUrl(id);
  const part = (first: number, last: number) => globalThis.fetch(url, { signal, headers: { Range: `bytes=${first}-${last}` } });

  let response = await part(0, RECORDING_PART_BYTES - 1);
  // An empty file has no byte to ask for: its one answer is the whole (empty) file.
  if (response.status === 416) response = await globalThis.fetch(url, { signal });
  if (!response.ok) throw new Error(`recording ${id} answered ${response.status}`);
  const type = response.headers.get("Content-Type") || "audio/wav";
  const head = response.status === 206 ? rangeOf(response) : null;
  if (!head) {
    const whole = await response.blob();
    return URL.createObjectURL(whole.type ? whole : new Blob([whole], { type }));
  }
  if (head.first !== 0) throw new Error(`recording ${id} answered another part than asked for`);

  const count = Math.ceil(head.size / RECORDING_PART_BYTES);
  const parts: Blob[] = new Array<Blob>(count);
  parts[0] = await response.blob();
  let next = 1;
  let failed = false;
  const fetchParts = async () => {
    try {
      while (next < count && !failed) {
        const index = next++;
        const first = index * RECORDING_PART_BYTES;
        const answer = await part(first, Math.min(head.size, first + RECORDING_PART_BYTES) - 1);
        if (answer.status !== 206 || rangeOf(answer)?.first !== first) throw new Error(`recording ${id} answered ${answer.status} for a part`);
        parts[index] = await answer.blob();
      }
    } catch (error) {
      failed = true;
      throw error;
    }
  };
  await Promise.all(Array.from({ length: Math.min(PARTS_IN_FLIGHT, count) }, fetchParts));
  const blob = new Blob(parts, { type });
  if (blob.size !== head.size) throw new Error(`recording ${id} changed while it was read`);
  return URL.createObjectURL(blob);
}
