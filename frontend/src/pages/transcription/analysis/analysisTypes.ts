// The kinds of analysis a kept transcript offers, in the order of the detail page's tabs.
import { IconChecklist, IconFilePencil, IconList, IconMessageUser, IconPackage, IconUserScreen, IconUserSquare, type Icon } from "@tabler/icons-react";
import { LANGUAGES } from "../../../services/settings/languages";

export interface AnalysisType {
  id: string;
  label: string;
  icon: Icon;
  description: string;
}

export const ANALYSIS_TYPES: readonly AnalysisType[] = [
  { id: "summarize", label: "Summary", icon: IconFilePencil, description: "Generate a concise summary of the transcription" },
  { id: "extract_key_points", label: "Key points", icon: IconList, description: "Extract the main points and highlights" },
  { id: "to_do_list", label: "To-do list", icon: IconChecklist, description: "Create actionable tasks and follow-ups" },
  { id: "named_entities", label: "Named entities", icon: IconUserSquare, description: "Identify people, places, and organizations" },
  { id: "summary_per_speaker", label: "Speaker summary", icon: IconUserScreen, description: "Summarize what each speaker discussed" },
  { id: "speaker_quotation", label: "Speaker quotes", icon: IconMessageUser, description: "Extract notable quotes from speakers" },
  { id: "custom", label: "Custom", icon: IconPackage, description: "Create a custom analysis with your own prompt" },
];

export const analysisType = (id: string): AnalysisType | undefined => ANALYSIS_TYPES.find((t) => t.id === id);

/**
 * The output languages: the record's target, its source and the user's hints first (each once,
 * only real codes: "Original" and the like are skipped), then every other language in order.
 */
export function outputLanguageOptions(target: string | null | undefined, source: string | null | undefined, hints: readonly string[]): { value: string; label: string }[] {
  const byCode = new Map(LANGUAGES.map((l) => [l.code, l.name]));
  const first: string[] = [];
  for (const code of [target, source, ...hints]) if (code && byCode.has(code) && !first.includes(code)) first.push(code);
  const rest = LANGUAGES.map((l) => l.code).filter((code) => !first.includes(code));
  return [...first, ...rest].map((code) => ({ value: code, label: byCode.get(code)! }));
}
