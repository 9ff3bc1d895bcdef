import { describe, expect, it } from "vitest";
import { SpectrumState, speechBandRanges } from "./frequencyBands";
import { BarPainter } from "./barPainter";

// Records the calls that change pixels.
function recordingContext() {
  const calls: string[] = [];
  const ctx = {
    fillStyle: "",
    clearRect: (x: number, y: number, w: number, h: number) => calls.push(`clear ${x} ${y} ${w} ${h}`),
    beginPath: () => {},
    roundRect: () => {},
    rect: () => {},
    fill: () => calls.push("fill"),
  };
  return { ctx: ctx as unknown as CanvasRenderingContext2D, calls };
}

const WIDTH = 100;
const HEIGHT = 40;

describe("BarPainter", () => {
  it("paints the whole canvas first, then only the band the bars reach, and skips a frame that shows the same pixels", () => {
    const state = new SpectrumState(speechBandRanges(10));
    const painter = new BarPainter();
    const { ctx, calls } = recordingContext();

    // Bars at rest: 1-pixel floor line; the first frame clears everything.
    expect(painter.paint(ctx, state, WIDTH, HEIGHT, 1, "#000", 16)).toBe(true);
    expect(calls.splice(0)).toEqual([`clear 0 0 ${WIDTH} ${HEIGHT}`, "fill"]);
    // Still at rest: nothing to paint.
    expect(painter.paint(ctx, state, WIDTH, HEIGHT, 1, "#000", 16)).toBe(false);
    expect(calls).toEqual([]);

    // Bars half way up: the band cleared reaches them (with a pixel for the edge), not the whole canvas.
    state.shown.fill(0.5);
    state.targets.fill(0.5);
    expect(painter.paint(ctx, state, WIDTH, HEIGHT, 1, "#000", 0)).toBe(true);
    const [clear] = calls.splice(0);
    const [, , y, , h] = clear.split(" ").map(Number);
    expect(y).toBeCloseTo(HEIGHT / 2 - (0.5 * HEIGHT * 0.5 + 1));
    expect(h).toBeCloseTo(2 * (0.5 * HEIGHT * 0.5 + 1));

    // Falling back to rest clears as far as the last frame reached, so no old bar is left.
    state.shown.fill(0);
    state.targets.fill(0);
    painter.paint(ctx, state, WIDTH, HEIGHT, 1, "#000", 16);
    expect(calls[0]).toBe(clear);

    // After a resize the canvas is blank: the next frame paints it whole even if the bars did not move.
    painter.reset();
    calls.length = 0;
    expect(painter.paint(ctx, state, WIDTH, HEIGHT, 1, "#000", 16)).toBe(true);
    expect(calls[0]).toBe(`clear 0 0 ${WIDTH} ${HEIGHT}`);
  });
});
