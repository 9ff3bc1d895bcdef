// Animation frames at most `fps` a second for the bars' canvases: a frame that the display offers
// sooner than that waits in a timer for its turn instead of drawing. Each drawn frame gets the time
// since the last one, or one display frame's time after a rest.
import { FRAME_MS } from "./frequencyBands";

export interface FrameLimiter {
  /** Asks for one frame; asking again before it is drawn asks for nothing more. */
  request(): void;
  /** The loop rests: the next frame counts as the first after a pause. */
  rest(): void;
  /** Cancels the frame or timer waiting. */
  stop(): void;
}

export function frameLimiter(fps: number, onFrame: (elapsedMs: number) => void): FrameLimiter {
  const minFrameMs = 1000 / fps;
  let frame = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let lastFrame: number | null = null;

  const draw = (now: number) => {
    frame = 0;
    const elapsed = lastFrame === null ? FRAME_MS : now - lastFrame;
    if (lastFrame !== null && elapsed < minFrameMs - 1) {
      timer = setTimeout(() => {
        timer = undefined;
        request();
      }, minFrameMs - elapsed);
      return;
    }
    lastFrame = now;
    onFrame(elapsed);
  };
  const request = () => {
    if (!frame && timer === undefined) frame = requestAnimationFrame(draw);
  };
  return {
    request,
    rest: () => {
      lastFrame = null;
    },
    stop: () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    },
  };
}
