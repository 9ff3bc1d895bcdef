// The records of a list page to put into the document now. A new page (a search answered, a
// filter or page chosen) goes in in steps: the rows that fill a window first, the rest once that
// frame has been drawn, all at once or `step` rows a frame. The browser styles and lays out
// inserted rows in one piece that nothing can interrupt, so a keystroke arriving meanwhile waits
// for one step's rows at most instead of all of them. The first page of a list goes in whole,
// unless `firstInTwoSteps`: then it goes in the same way (a page whose first rows arrive with the
// page itself, where the whole page at once would be one long task). With `page`, records that
// change while the page stays the same (a list read again) keep the rows shown so far.
import { startTransition, useEffect, useMemo, useState } from "react";

/** Rows of a list page that fill a window of common height. */
export const FIRST_SLICE_ROWS = 12;

const NONE: readonly never[] = [];

interface Options {
  firstInTwoSteps?: boolean;
  /** Rows in the first step. */
  first?: number;
  /** Rows added in each later step, one step per drawn frame. */
  step?: number;
  /** Which page the records are, when a page's records may change while it shows. */
  page?: string;
}

export function useRowSlices<T>(records: readonly T[], { firstInTwoSteps = false, first = FIRST_SLICE_ROWS, step = Infinity, page }: Options = {}): { shown: readonly T[] } {
  // How many rows of which records are in.
  const [progress, setProgress] = useState<{ of: readonly T[]; page?: string; count: number }>(() => ({ of: firstInTwoSteps ? NONE : records, page: firstInTwoSteps ? undefined : page, count: Infinity }));
  const samePage = progress.of === records || (page !== undefined && progress.page === page);
  const count = samePage ? progress.count : first;
  const pending = count < records.length;

  useEffect(() => {
    if (!pending) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // After the frame that draws the rows so far, not within it.
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => startTransition(() => setProgress({ of: records, page, count: count + step })), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [pending, records, page, count, step]);

  const shown = useMemo(() => (count >= records.length ? records : records.slice(0, count)), [records, count]);
  return { shown };
}
