// Live spectrum bars of an audio event's 16 kHz PCM chunks, drawn on a canvas while `live` (a
// dictation or a session records). Frames are drawn only while a bar moves, at most 30 a second:
// every frame the webview composites costs the whole window's composition, which without a GPU
// is the most expensive thing a live window does. Once every bar has settled on the floor line
// no frame is requested until a chunk with sound arrives. Bars show while sound arrives and fade
// 300 ms after the last chunk with sound.
import { Box } from "@mantine/core";
import { useEffect, useRef, useState } from "react";
import { listen } from "../../platform/bridge";
import { IpcEvent } from "../../platform/ipc";
import { palette } from "../../utils/palette";
import { atRest, drawSpectrumBars, FRAME_MS, SpectrumState, speechBandRanges } from "./frequencyBands";

const HIDE_AFTER_MS = 300;
const COMPACT_WIDTH = 60;
const MIN_FRAME_MS = 1000 / 30;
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
}

export function SpectrumBars({ event = IpcEvent.STREAM_DICTATION_AUDIO, bars = 16, fullWidth = false, fadeOut = true, height = 40, color = palette.primary[950], live = true }: Props) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const [visible, setVisible] = useState(false);

  useEffect(() => {
    if (!live) return;
    // A new number of bars (or a new session) restarts every bar and maximum.
    const state = new SpectrumState(speechBandRanges(bars));
    let hideTimer: ReturnType<typeof setTimeout> | undefined;
    let unlisten: (() => void) | undefined;
    let subscribed = true;
    let frame = 0;
    let frameTimer: ReturnType<typeof setTimeout> | undefined;
    let lastFrame: number | null = null;

    const draw = (now: number) => {
      frame = 0;
      const elapsed = lastFrame === null ? FRAME_MS : now - lastFrame;
      if (lastFrame !== null && elapsed < MIN_FRAME_MS - 1) {
        frameTimer = setTimeout(() => {
          frameTimer = undefined;
          requestFrame();
        }, MIN_FRAME_MS - elapsed);
        return;
      }
      lastFrame = now;
      const canvas = canvasRef.current;
      const ctx = canvas?.getContext("2d");
      if (canvas && ctx) {
        const width = fullWidth ? (canvas.parentElement?.clientWidth ?? 0) : COMPACT_WIDTH;
        const ratio = window.devicePixelRatio || 1;
        const pixelWidth = Math.round(width * ratio);
        const pixelHeight = Math.round(height * ratio);
        if (canvas.width !== pixelWidth || canvas.height !== pixelHeight) {
          canvas.width = pixelWidth;
          canvas.height = pixelHeight;
          canvas.style.width = `${width}px`;
          canvas.style.height = `${height}px`;
        }
        ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
        drawSpectrumBars(ctx, state, width, height, color, Math.min(elapsed, MAX_STEP_MS));
      }
      if (atRest(state)) lastFrame = null;
      else requestFrame();
    };
    const requestFrame = () => {
      if (!frame && frameTimer === undefined) frame = requestAnimationFrame(draw);
    };

    listen<unknown>(event, ({ payload }) => {
      if (!Array.isArray(payload) || !state.addChunk(payload as number[])) return;
      requestFrame();
      setVisible(true);
      clearTimeout(hideTimer);
      hideTimer = setTimeout(() => setVisible(false), HIDE_AFTER_MS);
    }).then(
      (fn) => (subscribed ? (unlisten = fn) : fn()),
      () => {},
    );

    // The floor line at once, and again at the new width when the window is resized.
    requestFrame();
    window.addEventListener("resize", requestFrame);

    return () => {
      subscribed = false;
      cancelAnimationFrame(frame);
      clearTimeout(frameTimer);
      window.removeEventListener("resize", requestFrame);
      clearTimeout(hideTimer);
      setVisible(false);
      unlisten?.();
    };
  }, [event, bars, fullWidth, height, color, live]);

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
