import { Blob as NodeBlob } from "node:buffer";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fetchRecordingBlobUrl, RECORDING_PART_BYTES } from "./recordings";

// The scheme as the native side answers it: whole files, or one range of at most a part's bytes.
function serve(file: Uint8Array, { ranges = true, wrongPart = false } = {}) {
  const asked: (string | null)[] = [];
  vi.spyOn(globalThis, "fetch").mockImplementation(async (_input, init) => {
    const range = new Headers(init?.headers).get("Range");
    asked.push(range);
    const type = { "Content-Type": "audio/wav" };
    if (!range || !ranges) return new Response(file.slice(), { status: 200, headers: type });
    const [first, last] = range.slice("bytes=".length).split("-").map(Number);
    if (first >= file.length) return new Response(null, { status: 416, headers: { "Content-Range": `bytes */${file.length}` } });
    const end = Math.min(last, file.length - 1, first + RECORDING_PART_BYTES - 1);
    const shown = wrongPart && first > 0 ? first + 1 : first;
    return new Response(file.slice(first, end + 1), { status: 206, headers: { ...type, "Content-Range": `bytes ${shown}-${end}/${file.length}` } });
  });
  return asked;
}

let made: Blob[];
beforeEach(() => {
  // The answers' bodies are the test runner's own Blobs, which jsdom's Blob cannot hold as parts.
  vi.stubGlobal("Blob", NodeBlob);
  made = [];
  URL.createObjectURL = (blob: Blob) => {
    made.push(blob);
    return `blob:quorel/${made.length}`;
  };
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const fileOf = (size: number) => Uint8Array.from({ length: size }, (_, i) => (i * 7) % 251);
const sameBytes = async (blob: Blob, file: Uint8Array) => Buffer.from(await blob.arrayBuffer()).equals(Buffer.from(file));

describe("fetchRecordingBlobUrl", () => {
  it.each([
    ["empty", 0, [`bytes=0-${RECORDING_PART_BYTES - 1}`, null]],
    ["smaller than a part", 10, [`bytes=0-${RECORDING_PART_BYTES - 1}`]],
    ["two parts and a byte", 2 * RECORDING_PART_BYTES + 1, [`bytes=0-${RECORDING_PART_BYTES - 1}`, `bytes=${RECORDING_PART_BYTES}-${2 * RECORDING_PART_BYTES - 1}`, `bytes=${2 * RECORDING_PART_BYTES}-${2 * RECORDING_PART_BYTES}`]],
  ])("%s: the Blob holds the file byte for byte", async (_name, size, requests) => {
    const file = fileOf(size);
    const asked = serve(file);
    expect(await fetchRecordingBlobUrl("a b")).toBe("blob:quorel/1");
    expect(asked.sort()).toEqual([...requests].sort());
    expect(made[0].type).toBe("audio/wav");
    expect(await sameBytes(made[0], file)).toBe(true);
  });

  it("takes a whole answer to a ranged request as the file", async () => {
    const file = fileOf(RECORDING_PART_BYTES + 5);
    const asked = serve(file, { ranges: false });
    await fetchRecordingBlobUrl("r");
    expect(asked).toHaveLength(1);
    expect(await sameBytes(made[0], file)).toBe(true);
  });

  it("rejects a part other than the one asked for, and a missing recording", async () => {
    serve(fileOf(3 * RECORDING_PART_BYTES), { wrongPart: true });
    await expect(fetchRecordingBlobUrl("r")).rejects.toThrow("for a part");
    vi.restoreAllMocks();
    vi.spyOn(globalThis, "fetch").mockResolvedValue(new Response(null, { status: 404 }));
    await expect(fetchRecordingBlobUrl("gone")).rejects.toThrow("answered 404");
    expect(made).toEqual([]);
  });
});
