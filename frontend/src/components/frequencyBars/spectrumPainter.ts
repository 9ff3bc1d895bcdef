// Paints the live bars onto their canvas as cheaply as the picture allows. Without a GPU every
// painted frame costs the webview the canvas's changed rectangle (painted, copied to the window
// and sent to the display), so a frame that would show the same pixels is not painted, and a
// frame clears and fills only the band around the middle line that the bars reach (this frame's
// or the last one's, whichever is taller) instead of the whole canvas.
import { barRects, type SpectrumState } from "./frequencyBands";

/** Room left around a bar for its antialiased edge, in CSS pixels. */
const EDGE_PX = 1;

export class SpectrumPainter {
  /** Each bar's height as painted, in device pixels; null when the canvas holds no frame. */
  #painted: Int32Array | null = null;
  /** Half the height of the band the last frame painted, in CSS pixels. */
  #reach = 0;

  /** Call when the canvas was resized or cleared: the next frame paints it whole. */
  reset(): void {
    this.#painted = null;
    this.#reach = 0;
  }

  /**
   * One display frame covering `elapsedMs` onto a context sized width × height CSS pixels at
   * `ratio` device pixels each. Answers whether anything was painted.
   */
  paint(ctx: CanvasRenderingContext2D, state: SpectrumState, width: number, height: number, ratio: number, color: string, elapsedMs: number): boolean {
    const rects = barRects(state.step(elapsedMs), width, height);
    const heights = new Int32Array(rects.length);
    let same = this.#painted !== null && this.#painted.length === rects.length;
    let reach = 0;
    for (let i = 0; i < rects.length; i++) {
      heights[i] = Math.round(rects[i].height * ratio);
      if (same && heights[i] !== this.#painted![i]) same = false;
      reach = Math.max(reach, rects[i].height / 2);
    }
    if (same) return false;

    const middle = height / 2;
    const clear = this.#painted === null ? middle : Math.min(middle, Math.max(reach, this.#reach) + EDGE_PX);
    ctx.clearRect(0, middle - clear, width, 2 * clear);
    ctx.fillStyle = color;
    ctx.beginPath();
    for (const r of rects) {
      const radius = Math.min(2, r.width / 2, r.height / 2);
      if (typeof ctx.roundRect === "function") ctx.roundRect(r.x, r.y, r.width, r.height, radius);
      else ctx.rect(r.x, r.y, r.width, r.height);
    }
    ctx.fill();
    this.#painted = heights;
    this.#reach = reach;
    return true;
  }
}
