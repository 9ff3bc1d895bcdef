// Paints the live bars onto their canvas as cheaply as the picture allows. Without a GPU every
// painted frame costs the webview the canvas's changed rectangle (painted, copied to the window
// and sent to the display), so a frame that would show the same pixels is not painted, and a
// frame clears and fills only the band around the middle line that the bars reach (this frame's
// or the last one's, whichever is taller) instead of the whole canvas.
import type { SpectrumState } from "./frequencyBands";

/** Room left around a bar for its antialiased edge, in CSS pixels. */
const EDGE_PX = 1;

export class BarPainter {
  /** Each bar's height as painted, in device pixels; null when the canvas holds no frame. */
  #painted: Int32Array | null = null;
  /** Half the height of the band the last frame painted, in CSS pixels. */
  #reach = 0;
  /** Each bar's half height this frame, in CSS pixels (kept to spare an allocation per frame). */
  #halves = new Float64Array(0);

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
    // The geometry of barRects, computed in place: this runs for every frame.
    const shown = state.step(elapsedMs);
    const n = shown.length;
    const slot = width / n;
    const gap = Math.max(1, 0.15 * slot);
    const barWidth = Math.max(slot - gap, 0);
    const middle = height / 2;
    const halves = this.#halves.length === n ? this.#halves : (this.#halves = new Float64Array(n));
    const painted = this.#painted;
    let same = painted !== null && painted.length === n;
    let reach = 0;
    for (let i = 0; i < n; i++) {
      const half = Math.max(shown[i] * height * 0.5, 1);
      halves[i] = half;
      if (same && Math.round(2 * half * ratio) !== painted![i]) same = false;
      if (half > reach) reach = half;
    }
    if (same) return false;

    const clear = painted === null ? middle : Math.min(middle, Math.max(reach, this.#reach) + EDGE_PX);
    ctx.clearRect(0, middle - clear, width, 2 * clear);
    ctx.fillStyle = color;
    ctx.beginPath();
    const rounded = typeof ctx.roundRect === "function";
    const next = painted !== null && painted.length === n ? painted : new Int32Array(n);
    for (let i = 0; i < n; i++) {
      const half = halves[i];
      next[i] = Math.round(2 * half * ratio);
      const x = i * slot + gap / 2;
      if (rounded) ctx.roundRect(x, middle - half, barWidth, 2 * half, Math.min(2, barWidth / 2, half));
      else ctx.rect(x, middle - half, barWidth, 2 * half);
    }
    ctx.fill();
    this.#painted = next;
    this.#reach = reach;
    return true;
  }
}
