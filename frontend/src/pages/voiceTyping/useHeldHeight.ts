// While a page of rows goes in a few rows a frame, its list holds the height the whole page is
// expected to take. The page scrolls in a box that the webview (drawing without compositing)
// draws again whole, as far as it shows, whenever the height of its content changes: 20–45 ms a
// frame here, for an empty line as for a row, above the fold or below it. A list that grew at
// every step paid that at every step; inside a box whose height holds, rows added out of sight
// draw nothing that shows. The expected height is that of the rows in so far, scaled to the
// page's count, read once the frame that draws the first rows is done (its layout is then
// current: the read costs nothing); the box clips what goes beyond it until every row is in,
// then lets go (one redraw).
// Main thread; `box` is the element holding the rows, `page` names the page of rows.
import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";

function release(box: HTMLElement) {
  box.style.height = "";
  box.style.overflow = "";
  delete box.dataset.heldFor;
}

export function useHeldHeight(box: RefObject<HTMLElement | null>, shown: number, total: number, page: string): void {
  const filling = shown > 0 && shown < total;
  // The rows in the document now, for a read that comes a frame after the render.
  const inDocument = useRef(shown);
  useLayoutEffect(() => {
    inDocument.current = shown;
    const element = box.current;
    if (!filling && element?.dataset.heldFor !== undefined) release(element);
  }, [box, filling, shown]);

  useEffect(() => {
    const element = box.current;
    if (!filling || !element || element.dataset.heldFor === page) return;
    // A page chosen while another was still going in: the new page's rows are measured alone.
    if (element.dataset.heldFor !== undefined) release(element);
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        const rows = inDocument.current;
        if (rows <= 0 || rows >= total) return;
        element.style.height = `${Math.ceil((element.offsetHeight * total) / rows)}px`;
        element.style.overflow = "clip";
        element.dataset.heldFor = page;
      }, 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [box, filling, total, page]);
}
