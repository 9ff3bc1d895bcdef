// The rectangle the overlay reports as drawn: the union of its visible elements' boxes, grown by a
// small margin (anti-aliased edges and borders) and rounded outwards to whole pixels.
import type { WindowArea } from "../../platform/window";

export const DRAWN_MARGIN_PX = 2;

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export function drawnArea(boxes: readonly Box[]): WindowArea | null {
  const shown = boxes.filter((b) => b.right > b.left && b.bottom > b.top);
  if (!shown.length) return null;
  const left = Math.floor(Math.min(...shown.map((b) => b.left)) - DRAWN_MARGIN_PX);
  const top = Math.floor(Math.min(...shown.map((b) => b.top)) - DRAWN_MARGIN_PX);
  const right = Math.ceil(Math.max(...shown.map((b) => b.right)) + DRAWN_MARGIN_PX);
  const bottom = Math.ceil(Math.max(...shown.map((b) => b.bottom)) + DRAWN_MARGIN_PX);
  return { x: left, y: top, width: right - left, height: bottom - top };
}

export function sameArea(a: WindowArea | null, b: WindowArea | null): boolean {
  if (a === null || b === null) return a === b;
  return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
}
