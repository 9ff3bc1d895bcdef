// The live spectrum behind SpectrumBars and the playback bars: audio chunks in, per-bar targets
// out; a display-frame routine eases the shown bars towards them and draws them. The easing and
// decay are rates per 60 Hz frame, scaled by the time a frame really covers, so the bars move
// alike whatever the frame rate.
import FFT from "fft.js";

export const FFT_SIZE = 1024;
const SAMPLE_RATE = 16000;
const SILENCE_LEVEL = 0.001;
const LOUD_LEVEL = 0.08;
const INITIAL_MAX = 0.0001;
const MAX_DECAY = 0.995;
const TARGET_DECAY = 0.97;
const EASING = 0.18;
/** The frame the easing and decay rates are given for. */
export const FRAME_MS = 1000 / 60;
/** Below this a bar draws as the floor line alone (its 1-pixel minimum). */
const REST_LEVEL = 0.002;

/** Inclusive FFT bin range of one bar. */
export interface BandRange {
  low: number;
  high: number;
}

function logBands(count: number, from: number, to: number, binWidth: number, lastBin: number): BandRange[] {
  const ratio = to / from;
  return Array.from({ length: count }, (_, n) => {
    const lowHz = from * ratio ** (n / count);
    const highHz = from * ratio ** ((n + 1) / count);
    const low = Math.max(1, Math.round(lowHz / binWidth));
    return { low, high: Math.max(low, Math.min(lastBin, Math.round(highHz / binWidth))) };
  });
}

/** Bars of the live display: log-spaced from 80 to 4000 Hz over a 1024-point FFT at 16 kHz. */
export function speechBandRanges(count: number): BandRange[] {
  return logBands(count, 80, 4000, SAMPLE_RATE / FFT_SIZE, FFT_SIZE / 2 - 1);
}

/** Bars of the playback display: log-spaced from 60 Hz to min(6000, rate / 2). */
export function playbackBandRanges(count: number, fftSize: number, sampleRate: number): BandRange[] {
  return logBands(count, 60, Math.min(6000, sampleRate / 2), sampleRate / fftSize, fftSize / 2 - 1);
}

/** Signed 16-bit little-endian samples of a chunk (a trailing odd byte is ignored). */
export function pcm16Samples(bytes: ArrayLike<number>): Int16Array {
  const samples = new Int16Array(Math.floor(bytes.length / 2));
  for (let i = 0; i < samples.length; i++) {
    const v = (bytes[2 * i] & 0xff) | ((bytes[2 * i + 1] & 0xff) << 8);
    samples[i] = v >= 0x8000 ? v - 0x10000 : v;
  }
  return samples;
}

/** Root mean square of the samples scaled to -1..1. */
export function rmsLevel(samples: Int16Array): number {
  if (!samples.length) return 0;
  let sum = 0;
  for (const s of samples) sum += (s / 32768) ** 2;
  return Math.sqrt(sum / samples.length);
}

/** 0 at the silence threshold (0.001), 1 from 0.08 up, logarithmic in between. */
export function loudness(level: number): number {
  return Math.min((Math.log(level) - Math.log(SILENCE_LEVEL)) / (Math.log(LOUD_LEVEL) - Math.log(SILENCE_LEVEL)), 1);
}

// One set of FFT buffers for the page, reused for every chunk.
let fft: FFT | undefined;
let windowed: Float64Array;
let hann: Float64Array;
let spectrum: number[];

function fftBuffers() {
  if (!fft) {
    fft = new FFT(FFT_SIZE);
    windowed = new Float64Array(FFT_SIZE);
    hann = new Float64Array(FFT_SIZE).map((_, i) => 0.5 * (1 - Math.cos((2 * Math.PI * i) / (FFT_SIZE - 1))));
    spectrum = fft.createComplexArray();
  }
  return { fft, windowed, hann, spectrum };
}

/** Mean magnitude per band of the chunk's first 1024 samples (zero-padded), Hann-windowed. */
export function bandMagnitudes(samples: Int16Array, bands: ReadonlyArray<BandRange>): number[] {
  const b = fftBuffers();
  for (let i = 0; i < FFT_SIZE; i++) b.windowed[i] = i < samples.length ? (samples[i] / 32768) * b.hann[i] : 0;
  b.fft.realTransform(b.spectrum, b.windowed);
  return bands.map(({ low, high }) => {
    if (high < low) return 0;
    let sum = 0;
    for (let k = low; k <= high; k++) sum += Math.hypot(b.spectrum[2 * k], b.spectrum[2 * k + 1]);
    return sum / (high - low + 1);
  });
}

/** The bars of one display: targets raised by audio, shown values eased towards them per frame. */
export class SpectrumState {
  readonly bands: BandRange[];
  readonly targets: Float64Array;
  readonly shown: Float64Array;
  readonly maxima: Float64Array;

  constructor(bands: BandRange[]) {
    this.bands = bands;
    this.targets = new Float64Array(bands.length);
    this.shown = new Float64Array(bands.length);
    this.maxima = new Float64Array(bands.length).fill(INITIAL_MAX);
  }

  /**
   * Feeds one chunk; answers false for a chunk too short or too quiet to count (the bars then
   * neither move nor show).
   */
  addChunk(bytes: ArrayLike<number>): boolean {
    if (bytes.length < 2) return false;
    const samples = pcm16Samples(bytes);
    const level = rmsLevel(samples);
    if (level < SILENCE_LEVEL) return false;
    this.addSpectrum(loudness(level), bandMagnitudes(samples, this.bands));
    return true;
  }

  /** Band values of one chunk, normalised by each band's slowly decaying maximum. */
  addSpectrum(gain: number, values: ArrayLike<number>): void {
    for (let i = 0; i < this.bands.length; i++) {
      this.maxima[i] *= MAX_DECAY;
      if (values[i] > this.maxima[i]) this.maxima[i] = values[i];
      const target = (gain * values[i]) / this.maxima[i];
      if (target > this.targets[i]) this.targets[i] = target;
    }
  }

  /**
   * One display frame covering `elapsedMs`: decay, ease, smooth with the neighbours. Answers the
   * bar heights 0..1.
   */
  step(elapsedMs = FRAME_MS): Float64Array {
    const n = this.bands.length;
    // Per 60 Hz frame: target ← target × d, then shown ← shown + e × (target − shown). Over k
    // frames that sums to target × dᵏ and shown × (1−e)ᵏ + e × d × target × ((1−e)ᵏ − dᵏ) / ((1−e) − d).
    const frames = Math.max(0, elapsedMs) / FRAME_MS;
    const keep = 1 - EASING;
    const decay = TARGET_DECAY ** frames;
    const kept = keep ** frames;
    const pull = (EASING * TARGET_DECAY * (kept - decay)) / (keep - TARGET_DECAY);
    for (let i = 0; i < n; i++) {
      this.shown[i] = kept * this.shown[i] + pull * this.targets[i];
      this.targets[i] *= decay;
    }
    const smoothed = new Float64Array(n);
    for (let i = 0; i < n; i++) {
      const left = i > 0 ? this.shown[i - 1] : this.shown[i];
      const right = i < n - 1 ? this.shown[i + 1] : this.shown[i];
      smoothed[i] = 0.6 * this.shown[i] + 0.2 * left + 0.2 * right;
    }
    return smoothed;
  }
}

/** Whether every bar has settled on the floor line, so further frames would draw the same picture. */
export function atRest(state: SpectrumState): boolean {
  for (let i = 0; i < state.bands.length; i++) if (state.shown[i] >= REST_LEVEL || state.targets[i] >= REST_LEVEL) return false;
  return true;
}

export interface BarRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Where each bar goes: equal slots, a gap of max(1, 15 % of a slot), centred on the middle line. */
export function barRects(heights: ArrayLike<number>, width: number, height: number): BarRect[] {
  const n = heights.length;
  if (!n) return [];
  const slot = width / n;
  const gap = Math.max(1, 0.15 * slot);
  const middle = height / 2;
  return Array.from({ length: n }, (_, i) => {
    const half = Math.max(heights[i] * height * 0.5, 1);
    return { x: i * slot + gap / 2, y: middle - half, width: Math.max(slot - gap, 0), height: 2 * half };
  });
}

/**
 * One display frame of the bars, covering `elapsedMs`, onto a 2-D canvas context sized
 * width × height (CSS pixels).
 */
export function drawSpectrumBars(ctx: CanvasRenderingContext2D, state: SpectrumState, width: number, height: number, color: string, elapsedMs = FRAME_MS): void {
  drawBarHeights(ctx, state.step(elapsedMs), width, height, color);
}

/**
 * Bars of the given heights (0..1) onto a 2-D canvas context sized width × height (CSS pixels).
 * The bars never overlap, so they fill as one path: one draw call per frame instead of one per bar.
 */
export function drawBarHeights(ctx: CanvasRenderingContext2D, heights: ArrayLike<number>, width: number, height: number, color: string): void {
  ctx.clearRect(0, 0, width, height);
  ctx.fillStyle = color;
  ctx.beginPath();
  for (const r of barRects(heights, width, height)) {
    const radius = Math.min(2, r.width / 2, r.height / 2);
    if (typeof ctx.roundRect === "function") ctx.roundRect(r.x, r.y, r.width, r.height, radius);
    else ctx.rect(r.x, r.y, r.width, r.height);
  }
  ctx.fill();
}

/**
 * The bars' heights as drawn, in quarter device pixels, into `into` (as long as `heights`);
 * answers whether they differ from what `into` held, that is whether drawing the frame would
 * change the picture.
 */
export function pixelHeightsChanged(heights: ArrayLike<number>, height: number, ratio: number, into: Int32Array): boolean {
  let changed = false;
  for (let i = 0; i < heights.length; i++) {
    // The same rounding as the drawn bar: at least the floor line.
    const px = Math.round(Math.max(heights[i] * height * 0.5, 1) * ratio * 4);
    if (into[i] !== px) {
      into[i] = px;
      changed = true;
    }
  }
  return changed;
}
