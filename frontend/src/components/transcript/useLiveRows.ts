// The rows of a live view, following its growing transcript: one builder per view (and per
// arrangement of it), fed only what came since the last render.
import { useMemo, useRef } from "react";
import type { SttToken } from "../../services/api/types";
import type { AppendList } from "../../utils/appendList";
import type { IncrementalRows, LiveRows } from "./liveRows";
import type { LiveEntry } from "./transcriptChunks";

/** `arrangement`: what the rows depend on besides the tokens (a new value starts a new builder). */
export function useLiveRows<Row>(make: () => IncrementalRows<Row>, arrangement: string, finalTokens: AppendList<LiveEntry>, nonFinalTokens: ReadonlyArray<SttToken>): LiveRows<Row> {
  const builder = useRef<{ arrangement: string; rows: IncrementalRows<Row> } | null>(null);
  if (!builder.current || builder.current.arrangement !== arrangement) builder.current = { arrangement, rows: make() };
  const rows = builder.current.rows;
  // Feeding the same tokens twice adds nothing: safe for renders run twice.
  return useMemo(() => rows.update(finalTokens, nonFinalTokens), [rows, finalTokens, nonFinalTokens]);
}
