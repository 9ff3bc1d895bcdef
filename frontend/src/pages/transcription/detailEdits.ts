// The edits of the detail page's dialogs as plain data: tag choices against the organization's
// tags, speaker-name rows, and the parameters of a new server-side transcription.
import type { Tag, TranscriptionRecord } from "../../services/api/types";
import type { SttConfig } from "../../services/stt/types";

export interface TagPlan {
  /** Ids and records of the chosen tags the organization already has. */
  known: Tag[];
  /** Chosen names the organization does not have yet, trimmed, without duplicates (letter case ignored). */
  created: string[];
}

const key = (name: string) => name.trim().toLowerCase();

export function planTags(selected: ReadonlyArray<string>, organizationTags: ReadonlyArray<Tag>): TagPlan {
  const byName = new Map(organizationTags.map((t) => [key(t.tag), t]));
  const known: Tag[] = [];
  const created: string[] = [];
  const seen = new Set<string>();
  for (const name of selected) {
    const k = key(name);
    if (!k || seen.has(k)) continue;
    seen.add(k);
    const tag = byName.get(k);
    if (tag) known.push(tag);
    else created.push(name.trim());
  }
  return { known, created };
}

/** The patched tags shown until the server's record arrives. */
export function optimisticTags(plan: TagPlan, organizationId: string, now = new Date()): Tag[] {
  return [...plan.known, ...plan.created.map((name) => ({ id: `temp-${name}`, organization_id: organizationId, created_at: now.toISOString(), default: false, tag: name }))];
}

/** The ids the server gave the new names (matched without letter case). */
export function createdTagIds(created: ReadonlyArray<string>, answer: ReadonlyArray<Tag>): string[] {
  const wanted = new Set(created.map(key));
  return answer.filter((t) => wanted.has(key(t.tag))).map((t) => t.id);
}

/** Whether a typed name adds a new choice: not blank and not chosen yet (letter case ignored). */
export function addsTag(typed: string, selected: ReadonlyArray<string>): boolean {
  const k = key(typed);
  return k !== "" && !selected.some((s) => key(s) === k);
}

/** The number formed by a speaker key's digits ("speaker_10" → 10); 0 without digits. */
export function speakerKeyNumber(label: string): number {
  const digits = label.replace(/\D/g, "");
  return digits ? Number(digits) : 0;
}

export function sortedSpeakerKeys(names: Record<string, unknown>): string[] {
  return Object.keys(names).sort((a, b) => speakerKeyNumber(a) - speakerKeyNumber(b));
}

/** The dialog's names: trimmed, null for an empty one (the default label). */
export function speakerNamesFrom(inputs: Record<string, string>): Record<string, string | null> {
  return Object.fromEntries(Object.entries(inputs).map(([k, v]) => [k, v.trim() ? v.trim() : null]));
}

/** Splits "a, b,,c" into new terms not present yet. */
export function newTerms(input: string, terms: ReadonlyArray<string>): string[] {
  const out: string[] = [];
  for (const piece of input.split(",")) {
    const term = piece.trim();
    if (term && !terms.includes(term) && !out.includes(term)) out.push(term);
  }
  return out;
}

/**
 * Parameters of a new transcription of the kept recording: the dialog's languages and context,
 * and the record's own translation pair and speaker separation, which a retry must keep.
 */
export function retryParameters(record: Pick<TranscriptionRecord, "parameters">, languages: string[], context: { text: string; terms: string[] }): SttConfig {
  const kept = (record.parameters ?? {}) as Pick<SttConfig, "translation" | "enable_speaker_diarization">;
  return {
    language_hints: languages,
    language_hints_strict: languages.length === 1,
    context: { text: context.text, terms: context.terms },
    enable_language_identification: true,
    ...(kept.translation ? { translation: kept.translation } : {}),
    ...(typeof kept.enable_speaker_diarization === "boolean" ? { enable_speaker_diarization: kept.enable_speaker_diarization } : {}),
  };
}
