// Live spectrum bars of an audio event's 16 kHz PCM chunks, drawn on a canvas while `live` (a
// dictation or a session records). Frames are drawn only while a bar moves, at most 30 a second:
// every frame the webview paints costs it the canvas's changed area, which without a GPU is the
// most expensive thing a live window does. Once every bar has settled on the floor line no frame
// is requested until a chunk with sound arrives; a frame that would show the same pixels is not
// painted; the width is followed by a resize observer, never read (a layout) in a frame; a
// hidden canvas is not drawn. Bars show while sound arrives and fade 300 ms after the last chunk
// with sound.
import { Box } from "@mantine/core";
import { useEffect, useRef, useState } from "react";
import { listenBytes } from "../../platform/bridge";
import { IpcEvent } from "../../platform/ipc";
import { palette } from "../../utils/palette";
import { atRest, SpectrumState, speechBandRanges } from "./frequencyBands";
import { frameLimiter } from "./frameLimiter";
import { BarPainter } from "./barPainter";

const HIDE_AFTER_MS = 300;
const COMPACT_WIDTH = 60;
const MAX_FPS = 30;
/** A longer gap (a stalled page) is drawn as this much time, so the bars do not jump. */
const MAX_STEP_MS = 100;

interface Props {
  /** The audio event to listen to. */
  event?: string;
  bars?: number;
  fullWidth?: boolean;
  fadeOut?: boolean;
  height?: number;
  color?: string;
  /** Whether audio may arrive now; the bars draw only then. */
  live?: boolean;
  /** The most frames a second the bars paint (each painted frame is the window drawn again). */
  maxFps?: number;
}

export function SpectrumBars({ event = IpcEvent.STREAM_DICTATION_AUDIO, bars = 16, fullWidth = false, fadeOut = true, height = 40, color = palette.primary[950], live = true, maxFps = MAX_FPS }: Props) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const [visible, setVisible] = useState(false);

  useEffect(() => {
    if (!live) return;
    // A new number of bars (or a new session) restarts every bar and maximum.
    const state = new SpectrumState(speechBandRanges(bars));
    let hideTimer: ReturnType<typeof setTimeout> | undefined;
    let unlisten: (() => void) | undefined;
    let subscribed = true;
    const painter = new BarPainter();
    // The canvas's width in CSS pixels, as last laid out; null until known.
    let width: number | null = fullWidth ? null : COMPACT_WIDTH;

    // Sizes the canvas for `width` (its pixels, and its box); a resize clears it.
    const fit = () => {
      const canvas = canvasRef.current;
      if (!canvas || width === null) return;
      const ratio = window.devicePixelRatio || 1;
      const pixelWidth = Math.round(width * ratio);
      const pixelHeight = Math.round(height * ratio);
      if (canvas.width !== pixelWidth || canvas.height !== pixelHeight) {
        canvas.width = pixelWidth;
        canvas.height = pixelHeight;
        canvas.style.width = `${width}px`;
        canvas.style.height = `${height}px`;
        painter.reset();
      }
    };

    const frames = frameLimiter(maxFps, (elapsed) => {
      const step = Math.min(elapsed, MAX_STEP_MS);
      const ctx = canvasRef.current?.getContext("2d");
      if (ctx && width) {
        const ratio = window.devicePixelRatio || 1;
        ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
        painter.paint(ctx, state, width, height, ratio, color, step);
      } else {
        state.step(step);
      }
      // A hidden canvas (no width) waits for the next chunk or resize instead of a frame loop.
      if (atRest(state) || !width) frames.rest();
      else frames.request();
    });

    const parent = fullWidth ? canvasRef.current?.parentElement : null;
    const measure = () => {
      if (!parent) return;
      width = parent.clientWidth;
      fit();
      frames.request();
    };
    const observer = parent ? new ResizeObserver(measure) : null;
    if (parent) observer?.observe(parent);
    measure();
    fit();

    // Shown from the first chunk with sound until HIDE_AFTER_MS after the last one: one state
    // change each way, and one timer that checks again when it fires instead of a timer per chunk.
    let shown = false;
    let lastSound = 0;
    const hideUnlessSound = () => {
      const left = lastSound + HIDE_AFTER_MS - performance.now();
      if (left > 0) {
        hideTimer = setTimeout(hideUnlessSound, left);
        return;
      }
      hideTimer = undefined;
      shown = false;
      setVisible(false);
    };
    listenBytes(event, ({ payload }) => {
      if (!(payload instanceof Uint8Array) || !state.addChunk(payload)) return;
      frames.request();
      lastSound = performance.now();
      if (hideTimer === undefined) hideTimer = setTimeout(hideUnlessSound, HIDE_AFTER_MS);
      if (!shown) {
        shown = true;
        setVisible(true);
      }
    }).then(
      (fn) => (subscribed ? (unlisten = fn) : fn()),
      () => {},
    );

    // The floor line at once, and again at the new width when the window is resized.
    frames.request();
    window.addEventListener("resize", measure);

    return () => {
      subscribed = false;
      observer?.disconnect();
      frames.stop();
      window.removeEventListener("resize", measure);
      clearTimeout(hideTimer);
      setVisible(false);
      unlisten?.();
    };
  }, [event, bars, fullWidth, height, color, live, maxFps]);

  const dimmed = fullWidth ? 0.15 : 0.2;
  const opacity = visible || !fadeOut ? 1 : dimmed;
  return (
    <Box
      data-testid="spectrum-bars"
      data-visible={visible}
      style={{
        opacity,
        transition: "opacity 0.3s",
        width: fullWidth ? "100%" : COMPACT_WIDTH,
        height: fullWidth ? height : 40,
        marginTop: fullWidth ? undefined : -12,
        marginBottom: fullWidth ? undefined : -12,
        display: "flex",
        alignItems: "center",
      }}
    >
      <canvas ref={canvasRef} />
    </Box>
  );
}
