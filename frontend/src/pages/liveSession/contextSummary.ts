// What the session settings say about the recording's extra context.
import type { SttContext } from "../../services/settings/context";

export const SHOWN_TERMS = 3;

export interface ContextSummary {
  isSet: boolean;
  /** The terms shown as chips. */
  terms: string[];
  /** "+2 more" when more terms exist than are shown, else "". */
  more: string;
  /** "1 general entry", "2 general entries", or "" without any. */
  general: string;
}

export function summarizeContext(context: SttContext | null): ContextSummary {
  const terms = (context?.terms ?? []).filter((t) => t.trim() !== "");
  const general = (context?.general ?? []).filter((e) => e.key.trim() !== "").length;
  return {
    isSet: terms.length > 0 || general > 0,
    terms: terms.slice(0, SHOWN_TERMS),
    more: terms.length > SHOWN_TERMS ? `+${terms.length - SHOWN_TERMS} more` : "",
    general: general === 0 ? "" : `${general} ${general === 1 ? "general entry" : "general entries"}`,
  };
}
