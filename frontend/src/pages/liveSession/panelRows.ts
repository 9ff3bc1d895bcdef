// How the recording panel arranges its controls: on one row (project pill at the left, the round
// buttons centred, the language pair at the right) when the side pieces fit beside the centred
// buttons; otherwise the side pieces move to a row of their own above the buttons and the panel
// grows. Widths are CSS pixels, measured again whenever the panel or one of its pieces resizes.
import { useLayoutEffect, useState } from "react";

/** Height of the panel with its controls on one row. */
export const PANEL_HEIGHT = 84;
/** Height of the panel with the side pieces on a row above the buttons. */
export const STACKED_PANEL_HEIGHT = 132;
/** Distance of the side pieces from the panel's left and right edges. */
export const SIDE_MARGIN = 32;
/** Least space between a side piece and the centred buttons, or between the two side pieces. */
export const PIECE_GAP = 16;

export interface PanelWidths {
  panel: number;
  centre: number;
  /** The side pieces shown (the project pill; the language pair on the Translate page). */
  sides: number[];
}

/** True when every side piece fits between its edge margin and the centred buttons. */
export function fitsOneRow({ panel, centre, sides }: PanelWidths): boolean {
  const room = (panel - centre) / 2 - SIDE_MARGIN - PIECE_GAP;
  return sides.every((width) => width <= room);
}

type Piece = "panel" | "centre" | "left" | "right";

/**
 * Watches the panel and its pieces; answers the ref setters to attach, whether the controls fit
 * on one row, and the width of the right-hand piece (the project pill's row leaves it room when
 * stacked). A piece whose width is capped by the stacked row is never wider than its share of
 * one row, so measuring the capped width cannot bring the panel back to one row wrongly.
 */
export function usePanelRows() {
  const [elements, setElements] = useState<Partial<Record<Piece, HTMLElement | null>>>({});
  const [measured, setMeasured] = useState({ oneRow: true, right: 0 });
  const ref = (piece: Piece) => (element: HTMLElement | null) => setElements((now) => (now[piece] === element ? now : { ...now, [piece]: element }));
  const [refs] = useState(() => ({ panel: ref("panel"), centre: ref("centre"), left: ref("left"), right: ref("right") }));

  useLayoutEffect(() => {
    const { panel, centre, left, right } = elements;
    if (!panel || !centre) return;
    const width = (element: HTMLElement | null | undefined) => element?.getBoundingClientRect().width ?? 0;
    const measure = () => {
      const sides = [left, right].filter((e): e is HTMLElement => !!e).map(width);
      const next = { oneRow: fitsOneRow({ panel: width(panel), centre: width(centre), sides }), right: width(right) };
      setMeasured((now) => (now.oneRow === next.oneRow && now.right === next.right ? now : next));
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    for (const element of [panel, centre, left, right]) if (element) observer.observe(element);
    return () => observer.disconnect();
  }, [elements]);

  return { refs, ...measured, height: measured.oneRow ? PANEL_HEIGHT : STACKED_PANEL_HEIGHT };
}
