// Frequency bars moving with the sound of a player element, drawn once per display frame from
// its analyser. The frame loop runs while the audio plays and until the bars have settled.
import { useEffect, useRef, type RefObject } from "react";
import { palette } from "../../utils/palette";
import { drawSpectrumBars, playbackBandRanges, SpectrumState } from "../frequencyBars/frequencyBands";
import { closePlaybackGraph, playbackGraphFor, type PlaybackGraph } from "./playbackGraph";

const COMPACT_WIDTH = 60;
const PEAK_DECAY = 0.97;
const SETTLED = 0.001;

/** Level 0..1 of a decibel value: -85 dB and below 0, -20 dB and above 1. */
export const levelOfDecibels = (db: number) => Math.min(Math.max((db + 85) / 65, 0), 1);

interface Props {
  audioRef: RefObject<HTMLAudioElement | null>;
  isPlaying: boolean;
  bars?: number;
  fullWidth?: boolean;
  height?: number;
  color?: string;
}

export function FrequencyBarsPlayback({ audioRef, isPlaying, bars = 60, fullWidth = false, height = 40, color = palette.primary[950] }: Props) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const graphRef = useRef<PlaybackGraph | null>(null);
  const stateRef = useRef<SpectrumState | null>(null);
  const bandsFor = useRef(0);

  // The graph stays with the element for the element's life; closed when the bars go away.
  useEffect(() => {
    const element = audioRef.current;
    return () => {
      if (element) closePlaybackGraph(element);
      graphRef.current = null;
    };
  }, [audioRef]);

  useEffect(() => {
    const element = audioRef.current;
    if (!isPlaying || !element) return;
    graphRef.current ??= playbackGraphFor(element);
    const context = graphRef.current?.context;
    if (context?.state === "suspended") context.resume().catch(() => {});
  }, [isPlaying, audioRef]);

  useEffect(() => {
    let frame = 0;
    let decibels: Float32Array<ArrayBuffer> | null = null;
    const draw = () => {
      frame = 0;
      const graph = graphRef.current;
      const sampleRate = graph?.context.sampleRate ?? 48000;
      if (!stateRef.current || bandsFor.current !== bars) {
        stateRef.current = new SpectrumState(playbackBandRanges(bars, 1024, sampleRate));
        bandsFor.current = bars;
      }
      const state = stateRef.current;
      const canvas = canvasRef.current;
      const ctx = canvas?.getContext("2d");
      if (graph && isPlaying) {
        decibels ??= new Float32Array(graph.analyser.frequencyBinCount);
        graph.analyser.getFloatFrequencyData(decibels);
        state.bands.forEach(({ low, high }, i) => {
          let max = -Infinity;
          for (let k = low; k <= high && k < decibels!.length; k++) max = Math.max(max, decibels![k]);
          const level = levelOfDecibels(max);
          if (level > state.targets[i]) state.targets[i] = level;
        });
      } else {
        for (let i = 0; i < state.targets.length; i++) state.targets[i] *= PEAK_DECAY;
      }
      if (canvas && ctx) {
        const width = fullWidth ? (canvas.parentElement?.clientWidth ?? canvas.width) : COMPACT_WIDTH;
        const ratio = window.devicePixelRatio || 1;
        const pixelWidth = Math.round(width * ratio);
        const pixelHeight = Math.round(height * ratio);
        if (canvas.width !== pixelWidth || canvas.height !== pixelHeight) {
          canvas.width = pixelWidth;
          canvas.height = pixelHeight;
        }
        ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
        drawSpectrumBars(ctx, state, width, height, color);
      }
      const moving = state.shown.some((v) => v > SETTLED) || state.targets.some((v) => v > SETTLED);
      if (isPlaying || moving) frame = requestAnimationFrame(draw);
    };
    frame = requestAnimationFrame(draw);
    return () => cancelAnimationFrame(frame);
  }, [isPlaying, bars, fullWidth, height, color]);

  return (
    <canvas
      ref={canvasRef}
      data-testid="playback-bars"
      style={{ display: "block", width: fullWidth ? "100%" : COMPACT_WIDTH, height, flexShrink: fullWidth ? undefined : 0 }}
    />
  );
}
