// The stored analysis of one kind in a record: the newest when the back end lists several.
import type { TranscriptionRecord } from "../../../services/api/types";
import type { AnalysisResult } from "../../../state/transcriptionAnalysisStore";

export function storedAnalysis(record: Pick<TranscriptionRecord, "analysis_results">, actionType: string): AnalysisResult | null {
  const all = (record.analysis_results ?? []).filter((a): a is AnalysisResult & typeof a => a.action_type === actionType && typeof a.result === "string");
  return all.reduce<AnalysisResult | null>((newest, a) => (!newest || String(a.created_at) > String(newest.created_at) ? a : newest), null);
}
