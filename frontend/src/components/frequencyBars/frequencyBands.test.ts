import { describe, expect, it } from "vitest";
import { atRest, bandMagnitudes, barRects, FRAME_MS, loudness, pcm16Samples, pixelHeightsChanged, playbackBandRanges, rmsLevel, SpectrumState, speechBandRanges } from "./frequencyBands";

/** A chunk of `ms` of a sine at `hz`, as the native side sends it (byte values). */
function sineChunk(hz: number, amplitude: number, samples = 1600): number[] {
  const bytes: number[] = [];
  for (let i = 0; i < samples; i++) {
    const s = Math.round(amplitude * Math.sin((2 * Math.PI * hz * i) / 16000));
    bytes.push(s & 0xff, (s >> 8) & 0xff);
  }
  return bytes;
}

describe("spectrum", () => {
  it.each([
    [0.001, 0],
    [0.08, 1],
    [0.5, 1],
    [Math.sqrt(0.001 * 0.08), 0.5],
  ])("loudness of level %f is %f", (level, expected) => {
    expect(loudness(level)).toBeCloseTo(expected, 10);
  });

  it("lays out the live bands log-spaced from 80 to 4000 Hz over 15.625 Hz bins", () => {
    const bands = speechBandRanges(16);
    expect(bands[0]).toEqual({ low: 5, high: 7 }); // 80 Hz → bin 5.12, 102.6 Hz → 6.57
    expect(bands[15]).toEqual({ low: Math.round(80 * 50 ** (15 / 16) / 15.625), high: 256 }); // 4000 Hz
    for (let i = 1; i < bands.length; i++) expect(bands[i].low).toBeGreaterThanOrEqual(bands[i - 1].low);
    // Many bars: low bands collapse onto one bin each, never empty, never bin 0 or above 511.
    for (const b of speechBandRanges(200)) {
      expect(b.low).toBeGreaterThanOrEqual(1);
      expect(b.high).toBeGreaterThanOrEqual(b.low);
      expect(b.high).toBeLessThanOrEqual(511);
    }
  });

  it("lays out the playback bands up to min(6000, rate / 2)", () => {
    expect(playbackBandRanges(8, 2048, 8000).at(-1)!.high).toBe(1023); // 4000 Hz is bin 1024: clamped to S / 2 - 1
    expect(playbackBandRanges(8, 2048, 48000).at(-1)!.high).toBe(Math.round(6000 / (48000 / 2048)));
    expect(playbackBandRanges(8, 256, 48000).every((b) => b.high <= 127 && b.low >= 1)).toBe(true);
  });

  it("reads signed 16-bit little-endian samples", () => {
    expect(Array.from(pcm16Samples([0x01, 0x00, 0xff, 0xff, 0x00, 0x80, 0xff, 0x7f, 0x05]))).toEqual([1, -1, -32768, 32767]);
    expect(rmsLevel(pcm16Samples([]))).toBe(0);
  });

  it("puts a tone's energy into the band that holds its frequency", () => {
    const bands = speechBandRanges(16);
    const values = bandMagnitudes(pcm16Samples(sineChunk(1000, 10000)), bands);
    const loudest = values.indexOf(Math.max(...values));
    expect(bands[loudest].low * 15.625).toBeLessThanOrEqual(1000 + 15.625);
    expect(bands[loudest].high * 15.625).toBeGreaterThanOrEqual(1000 - 15.625);
  });

  it("ignores chunks below the silence level and chunks shorter than one sample", () => {
    const state = new SpectrumState(speechBandRanges(16));
    expect(state.addChunk(sineChunk(500, 20))).toBe(false); // rms ≈ 0.0004
    expect(state.addChunk([7])).toBe(false);
    expect(Array.from(state.targets).every((t) => t === 0)).toBe(true);
    expect(state.addChunk(sineChunk(500, 3000))).toBe(true);
    expect(Math.max(...state.targets)).toBeGreaterThan(0);
  });

  it("normalises each band by its decaying maximum and only raises targets", () => {
    const state = new SpectrumState([{ low: 1, high: 1 }]);
    state.addSpectrum(1, [2]);
    expect(state.targets[0]).toBe(1);
    state.addSpectrum(0.5, [1]); // max 2 × 0.995; target 0.5 × 1 / 1.99 < 1: kept
    expect(state.targets[0]).toBe(1);
    expect(state.maxima[0]).toBeCloseTo(1.99, 10);
  });

  it("eases shown values towards decaying targets and smooths with the neighbours", () => {
    const state = new SpectrumState(speechBandRanges(3));
    state.targets.set([0, 1, 0]);
    const heights = state.step();
    // target 0.97, shown 0.1746; smoothed: ends see one neighbour plus themselves
    expect(state.shown[1]).toBeCloseTo(0.18 * 0.97, 10);
    expect(Array.from(heights).map((h) => +h.toFixed(5))).toEqual([+(0.2 * 0.1746).toFixed(5), +(0.6 * 0.1746).toFixed(5), +(0.2 * 0.1746).toFixed(5)]);
  });

  it.each([1, 2, 4])("moves the bars alike at %i× the frame length, then comes to rest", (per) => {
    const atSixty = new SpectrumState([{ low: 1, high: 1 }]);
    const slower = new SpectrumState([{ low: 1, high: 1 }]);
    atSixty.targets[0] = slower.targets[0] = 1;
    for (let i = 0; i < 12; i++) atSixty.step();
    for (let i = 0; i < 12 / per; i++) slower.step(per * FRAME_MS);
    expect(slower.shown[0]).toBeCloseTo(atSixty.shown[0], 10);
    expect(slower.targets[0]).toBeCloseTo(atSixty.targets[0], 10);
    expect(atRest(slower)).toBe(false);
    for (let i = 0; i < 600 / per && !atRest(slower); i++) slower.step(per * FRAME_MS);
    expect(atRest(slower)).toBe(true);
  });

  it("places bars in equal slots with the gap split on both sides and at least 1 px of height", () => {
    const rects = barRects([0, 1], 60, 40);
    expect(rects[0]).toEqual({ x: 2.25, y: 19, width: 25.5, height: 2 });
    expect(rects[1]).toEqual({ x: 32.25, y: 0, width: 25.5, height: 40 });
    expect(barRects([0.5, 0.5, 0.5, 0.5], 4, 10)[1]).toMatchObject({ x: 1.5, width: 0 });
  });

  // Bars 40 px high on a 1× display, after a frame drawn at heights [0, 0.5].
  it.each<[string, number[], boolean]>([
    ["the same heights", [0, 0.5], false],
    ["a change under a quarter pixel", [0, 0.5 + 0.2 / 40], false],
    ["a change of a pixel", [0, 0.5 + 2 / 40], true],
    ["a change under the floor line, which draws the same", [0.03, 0.5], false],
    ["a bar rising from the floor line", [0.2, 0.5], true],
  ])("a frame changes the picture only when a drawn height changes: %s", (_name, next, changed) => {
    const drawn = new Int32Array(2);
    pixelHeightsChanged([0, 0.5], 40, 1, drawn);
    expect(pixelHeightsChanged(next, 40, 1, drawn)).toBe(changed);
  });
});
