// Frequency bars moving with the sound of the player, drawn from its playback's analyser. The frame
// loop runs while the audio plays and until the bars have settled, at most 30 frames a second,
// and a frame paints only when a bar's drawn height changes: every painted frame makes the
// webview draw the window again, which without a GPU costs far more than the drawing itself.
// The width comes from a resize observer, never read in a frame (a read there forces a layout
// of the page that the followed transcript has just changed).
import { useEffect, useRef, type RefObject } from "react";
import { palette } from "../../utils/palette";
import { atRest, drawBarHeights, pixelHeightsChanged, playbackBandRanges, SpectrumState } from "../frequencyBars/frequencyBands";
import { frameLimiter } from "../frequencyBars/frameLimiter";
import type { Playback } from "./playback";
import { ANALYSER_FFT_SIZE } from "./playbackOutput";

const COMPACT_WIDTH = 60;
const PEAK_DECAY = 0.97;
const MAX_FPS = 30;
/** A longer gap (a stalled page) is drawn as this much time, so the bars do not jump. */
const MAX_STEP_MS = 100;

/** Level 0..1 of a decibel value: -85 dB and below 0, -20 dB and above 1. */
export const levelOfDecibels = (db: number) => Math.min(Math.max((db + 85) / 65, 0), 1);

interface Props {
  /** The player's playback, whose analyser (made at its first play) the bars read. */
  playbackRef: RefObject<Playback | null>;
  isPlaying: boolean;
  bars?: number;
  fullWidth?: boolean;
  height?: number;
  color?: string;
}

export function FrequencyBarsPlayback({ playbackRef, isPlaying, bars = 60, fullWidth = false, height = 40, color = palette.primary[950] }: Props) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const stateRef = useRef<SpectrumState | null>(null);
  const bandsFor = useRef("");

  useEffect(() => {
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx) return;
    // Read once here (a play or pause), then kept by the observer.
    let width = fullWidth ? (canvas.parentElement?.clientWidth ?? 0) : COMPACT_WIDTH;
    let drawn = new Int32Array(0);
    let decibels: Float32Array<ArrayBuffer> | null = null;

    const frames = frameLimiter(MAX_FPS, (elapsed) => {
      const analyser = playbackRef.current?.analyser ?? null;
      const sampleRate = analyser?.context.sampleRate ?? 48000;
      if (!stateRef.current || bandsFor.current !== `${bars}@${sampleRate}`) {
        stateRef.current = new SpectrumState(playbackBandRanges(bars, ANALYSER_FFT_SIZE, sampleRate));
        bandsFor.current = `${bars}@${sampleRate}`;
      }
      const state = stateRef.current;
      if (analyser && isPlaying) {
        decibels ??= new Float32Array(analyser.frequencyBinCount);
        analyser.getFloatFrequencyData(decibels);
        state.bands.forEach(({ low, high }, i) => {
          let max = -Infinity;
          for (let k = low; k <= high && k < decibels!.length; k++) max = Math.max(max, decibels![k]);
          const level = levelOfDecibels(max);
          if (level > state.targets[i]) state.targets[i] = level;
        });
      } else {
        for (let i = 0; i < state.targets.length; i++) state.targets[i] *= PEAK_DECAY;
      }
      const heights = state.step(Math.min(elapsed, MAX_STEP_MS));
      const ratio = window.devicePixelRatio || 1;
      const pixelWidth = Math.round(width * ratio);
      const pixelHeight = Math.round(height * ratio);
      const resized = canvas.width !== pixelWidth || canvas.height !== pixelHeight;
      if (resized) {
        canvas.width = pixelWidth;
        canvas.height = pixelHeight;
      }
      if (drawn.length !== heights.length) drawn = new Int32Array(heights.length);
      if (pixelHeightsChanged(heights, height, ratio, drawn) || resized) {
        ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
        drawBarHeights(ctx, heights, width, height, color);
      }
      if (isPlaying || !atRest(state)) frames.request();
      else frames.rest();
    });

    let observer: ResizeObserver | undefined;
    const parent = canvas.parentElement;
    if (fullWidth && parent) {
      observer = new ResizeObserver(([entry]) => {
        width = entry.contentRect.width;
        frames.request();
      });
      observer.observe(parent);
    }
    frames.request();
    return () => {
      frames.stop();
      observer?.disconnect();
    };
  }, [isPlaying, bars, fullWidth, height, color, playbackRef]);

  return (
    <canvas
      ref={canvasRef}
      data-testid="playback-bars"
      style={{ display: "block", width: fullWidth ? "100%" : COMPACT_WIDTH, height, flexShrink: fullWidth ? undefined : 0 }}
    />
  );
}
