// Texts of a transcript: the copy text, language names, speaker headings and column headings.
import type { SttToken, TranscriptionRecord } from "../../services/api/types";
import { END_MARKER } from "./transcriptChunks";

export type SpeakerNames = Record<string, string | null | undefined>;

/** The record's name for a speaker, else "Speaker " and the label. */
export function speakerDisplayName(label: string, names?: SpeakerNames): string {
  const name = names?.[label];
  return name ? name : `Speaker ${label}`;
}

export function buildTranscriptCopyText({
  finalTokens,
  nonFinalTokens = [],
  speakerNames,
}: {
  finalTokens: ReadonlyArray<SttToken>;
  nonFinalTokens?: ReadonlyArray<SttToken>;
  speakerNames?: SpeakerNames;
}): string {
  const parts: string[] = [];
  let speaker: string | undefined;
  let language: string | undefined;
  for (const token of [...finalTokens, ...nonFinalTokens]) {
    if (token.text === END_MARKER) continue;
    let text = token.text;
    let opensBlock = false;
    if (token.speaker && token.speaker !== speaker) {
      if (speaker !== undefined) parts.push("\n\n");
      speaker = token.speaker;
      language = undefined;
      parts.push(`${speakerDisplayName(token.speaker, speakerNames)}:\n`);
      opensBlock = true;
    }
    if (token.language && token.language !== language) {
      language = token.language;
      parts.push("\n");
      text = text.trim();
    }
    parts.push(opensBlock ? text.trimStart() : text);
  }
  return parts.join("");
}

let displayNames: Intl.DisplayNames | null | undefined;

/** "Original" for "original"; otherwise the English name of a language code, else the code. */
export function languageDisplayName(code: string): string {
  if (code.toLowerCase() === "original") return "Original";
  if (displayNames === undefined) {
    try {
      displayNames = new Intl.DisplayNames(["en"], { type: "language" });
    } catch {
      displayNames = null;
    }
  }
  try {
    return displayNames?.of(code) || code;
  } catch {
    // Not a well-formed language code.
    return code;
  }
}

interface TranslationParameters {
  type?: unknown;
  target_language?: unknown;
  language_a?: unknown;
  language_b?: unknown;
}

/** The record's translation settings, or null when it has none. */
export function translationParameters(record: Pick<TranscriptionRecord, "parameters">): TranslationParameters | null {
  const translation = (record.parameters as { translation?: unknown } | null | undefined)?.translation;
  return translation && typeof translation === "object" ? (translation as TranslationParameters) : null;
}

const text = (value: unknown) => (typeof value === "string" && value ? value : undefined);

/** The languages of the two columns of a translation record. */
export function translationColumnLanguages(record: Pick<TranscriptionRecord, "parameters">): { from: string; to: string } {
  const t = translationParameters(record);
  let from: string | undefined;
  let to: string | undefined;
  if (t?.type === "one_way") {
    from = "Original";
    to = text(t.target_language);
  } else if (t?.type === "two_way") {
    from = text(t.language_a);
    to = text(t.language_b);
  }
  return { from: from ?? "Original", to: to ?? "Translation" };
}
