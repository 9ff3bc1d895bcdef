import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { picturesLoaded } from "./screenAssets";

// Pictures whose decoding is scripted per address: "never" does not settle, "broken" fails.
class ScriptedImage {
  src = "";
  decode(): Promise<void> {
    if (this.src.includes("never")) return new Promise(() => {});
    if (this.src.includes("broken")) return Promise.reject(new Error("EncodingError"));
    return Promise.resolve();
  }
}

describe("picturesLoaded", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.stubGlobal("Image", ScriptedImage);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  async function settledAfter(urls: string[], ms: number): Promise<boolean> {
    let settled = false;
    void picturesLoaded(urls, 1000).then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(ms);
    return settled;
  }

  it.each([
    [["/a.svg", "/b.svg"], 0, true],
    [["/a.svg", "/broken.svg"], 0, true],
    [["/a.svg", "/never.svg"], 999, false],
    [["/a.svg", "/never.svg"], 1000, true],
  ])("%j settled after %i ms: %s", async (urls, ms, expected) => {
    expect(await settledAfter(urls, ms)).toBe(expected);
  });
});
