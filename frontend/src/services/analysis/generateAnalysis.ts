// One generation of an analysis: guard, request, streamed text into the shared state, the local
// result, then the page's refetch. Runs on the page's thread; one per kind at a time.
import { setAnalysisState, type AnalysisResult, type AnalysisState } from "../../state/transcriptionAnalysisStore";
import type { ActivityRecord } from "../telemetry/userActive";
import type { CompletionsClient } from "./completionsClient";

export const GENERATION_FAILED = "Error generating analysis. Please try again.";
export const NO_ORGANIZATION = "No organization selected. Please select an organization and try again.";
export const NO_PROMPT = "Please provide a prompt to generate a custom analysis.";

const STOP_REASONS = new Set(["stop", "length", "content_filter"]);
/**
 * Longest wait, in ms, for the answer's first piece or the next one. A stream that stalls longer
 * fails and says so; it is not asked again, since a repeat would store the result twice.
 */
export const ANALYSIS_STALL_MS = 90_000;

class StalledError extends Error {
  constructor(ms: number) {
    super(`The analysis stream sent nothing for ${ms} ms`);
    this.name = "StalledError";
  }
}

export interface GenerationRequest {
  actionType: string;
  transcriptionId: string;
  instruction?: string;
  targetLanguage: string | null;
  /** The stored result of this kind shown now, if any. */
  storedId: string | null;
}

export interface GenerationDeps {
  readEntry: (actionType: string) => AnalysisState | undefined;
  organizationId: () => string | null;
  dispatch: (action: ReturnType<typeof setAnalysisState>) => unknown;
  /** Made for each generation, so it reads the region and headers of that moment; may throw. */
  client: () => CompletionsClient;
  signal: AbortSignal;
  onAnalysisComplete: () => Promise<unknown>;
  reportUserActive: (record: ActivityRecord) => unknown;
  notifyError: (message: string) => void;
  now?: () => Date;
  /** Overrides ANALYSIS_STALL_MS. */
  stallMs?: number;
}

/** Only the page going away aborts a generation; everything else is a failure to show. */
function isAbort(error: unknown, signal: AbortSignal): boolean {
  return signal.aborted || (error instanceof DOMException && error.name === "AbortError");
}

export async function generateAnalysis(request: GenerationRequest, deps: GenerationDeps): Promise<void> {
  const { actionType } = request;
  const now = deps.now ?? (() => new Date());
  // Read from the state itself, not from a rendered copy: a second click before the next render
  // finds the first generation already marked and sends nothing.
  if (deps.readEntry(actionType)?.isGenerating || deps.signal.aborted) return;
  const organizationId = deps.organizationId();
  if (!organizationId) {
    deps.notifyError(NO_ORGANIZATION);
    return;
  }
  const instruction = request.instruction?.trim() ?? "";
  if (actionType === "custom" && !instruction) {
    deps.notifyError(NO_PROMPT);
    return;
  }
  const set = (state: Partial<AnalysisState>) => deps.dispatch(setAnalysisState({ actionType, state }));
  set({ isGenerating: true, streamingText: "", error: null, generatedResult: null, replacesStoredId: request.storedId });

  let text = "";
  // The request is ended by the page going away or by a stall; only the first is no failure.
  const stallMs = deps.stallMs ?? ANALYSIS_STALL_MS;
  const ending = new AbortController();
  const endWithPage = () => ending.abort(deps.signal.reason);
  deps.signal.addEventListener("abort", endWithPage, { once: true });
  let stallTimer: ReturnType<typeof setTimeout> | undefined;
  let stalled: (error: StalledError) => void = () => {};
  const stall = new Promise<never>((_, reject) => (stalled = reject));
  stall.catch(() => {});
  const armStallTimer = () => {
    clearTimeout(stallTimer);
    stallTimer = setTimeout(() => {
      const error = new StalledError(stallMs);
      ending.abort(error);
      stalled(error);
    }, stallMs);
  };
  try {
    armStallTimer();
    const stream = deps.client().stream(
      {
        transcription_id: request.transcriptionId,
        organization_id: organizationId,
        action: actionType,
        custom_prompt: actionType === "custom" ? instruction : null,
        target_language: request.targetLanguage,
      },
      ending.signal,
    );
    try {
      for (;;) {
        const next = await Promise.race([stream.next(), stall]);
        if (next.done || deps.signal.aborted) break;
        armStallTimer();
        const chunk = next.value;
        if (chunk.content) {
          text += chunk.content;
          set({ streamingText: text });
        }
        if (chunk.finishReason && STOP_REASONS.has(chunk.finishReason)) break;
      }
    } finally {
      clearTimeout(stallTimer);
      // Ends the transfer when the reading stopped early (a finish reason, a stall, the page).
      void stream.return(undefined).catch(() => {});
    }
    if (deps.signal.aborted) return;
    const at = now();
    const result: AnalysisResult = { id: `generated-${at.getTime()}`, transcription_version_id: "current", action_type: actionType, result: text, created_at: at.toISOString() };
    set({ isGenerating: false, generatedResult: result });
    void deps.reportUserActive({ activationSource: "history", mode: "saved", saved: true, action: actionType });
    // The page reads the record again; the panel swaps to the stored result once it is there.
    await deps.onAnalysisComplete();
  } catch (error) {
    if (deps.signal.aborted || (!(error instanceof StalledError) && isAbort(error, deps.signal) && !ending.signal.aborted)) return;
    console.error("Error generating analysis:", error);
    set({ isGenerating: false, error: GENERATION_FAILED });
  } finally {
    clearTimeout(stallTimer);
    deps.signal.removeEventListener("abort", endWithPage);
  }
}
