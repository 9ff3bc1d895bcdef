// The records of a list page to put into the document now. A new page (a search answered, a
// filter or page chosen) goes in in two steps: the rows that fill a window first, the rest once
// that frame has been drawn. The browser styles and lays out inserted rows in one piece that
// nothing can interrupt, so a keystroke arriving meanwhile waits for half the rows at most
// instead of all of them. The first page of a list goes in whole, unless `firstInTwoSteps`: then
// it goes in the same way (a page whose first rows arrive with the page itself, where the whole
// page at once would be one long task).
import { startTransition, useEffect, useMemo, useState } from "react";

/** Rows of a list page that fill a window of common height. */
export const FIRST_SLICE_ROWS = 12;

const NONE: readonly never[] = [];

export function useRowSlices<T>(records: readonly T[], { firstInTwoSteps = false }: { firstInTwoSteps?: boolean } = {}): { shown: readonly T[] } {
  const [whole, setWhole] = useState<readonly T[]>(firstInTwoSteps ? NONE : records);
  const pending = whole !== records;

  useEffect(() => {
    if (!pending) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // After the frame that draws the first rows, not within it.
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => startTransition(() => setWhole(records)), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [pending, records]);

  const first = useMemo(() => (records.length > FIRST_SLICE_ROWS ? records.slice(0, FIRST_SLICE_ROWS) : records), [records]);
  return { shown: pending ? first : records };
}
