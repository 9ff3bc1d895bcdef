// Live spectrum bars of an audio event's 16 kHz PCM chunks, drawn on a canvas once per display
// frame while `live` (a dictation runs); otherwise no frame is requested at all, so an idle window
// costs nothing. Bars show while sound arrives and fade 300 ms after the last chunk with sound.
import { Box } from "@mantine/core";
import { useEffect, useRef, useState } from "react";
import { listen } from "../../platform/bridge";
import { IpcEvent } from "../../platform/ipc";
import { palette } from "../../utils/palette";
import { drawSpectrumBars, SpectrumState, speechBandRanges } from "./frequencyBands";

const HIDE_AFTER_MS = 300;
const COMPACT_WIDTH = 60;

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
    listen<unknown>(event, ({ payload }) => {
      if (!Array.isArray(payload) || !state.addChunk(payload as number[])) return;
      setVisible(true);
      clearTimeout(hideTimer);
      hideTimer = setTimeout(() => setVisible(false), HIDE_AFTER_MS);
    }).then(
      (fn) => (subscribed ? (unlisten = fn) : fn()),
      () => {},
    );

    let frame = 0;
    const draw = () => {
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
        drawSpectrumBars(ctx, state, width, height, color);
      }
      frame = requestAnimationFrame(draw);
    };
    frame = requestAnimationFrame(draw);

    return () => {
      subscribed = false;
      cancelAnimationFrame(frame);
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
