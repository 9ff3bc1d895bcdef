// The transcript export: the request the back end composes the file from, its preview, the
// default file name, and the call that fetches the file's bytes.
import type { SttToken } from "../api/types";
import { languageDisplayName } from "../../components/transcript/transcriptText";

export type ExportFormat = "txt" | "pdf" | "docx";
export type LanguageChoice = "both" | "source" | "translation";
export type ExportTranslationMode = "both" | "source_language" | "target_language";
export type LanguageLabelFormat = "name" | "code";

export interface ExportChoices {
  speakerLabels: boolean;
  timestamps: boolean;
  languageLabels: boolean;
  languageLabelFormat: LanguageLabelFormat;
  languages: LanguageChoice;
}

export const EXPORT_FILTERS: Record<ExportFormat, { name: string; extensions: string[] }> = {
  txt: { name: "Text", extensions: ["txt"] },
  pdf: { name: "PDF", extensions: ["pdf"] },
  docx: { name: "Word Document", extensions: ["docx"] },
};

export function exportTranslationMode(choice: string): ExportTranslationMode {
  if (choice === "source") return "source_language";
  if (choice === "translation") return "target_language";
  return "both";
}

/**
 * A record's name as a file name: characters that file systems or dialogs refuse become "-",
 * control characters too, and leading dots (a hidden file); "transcript" when nothing is left.
 */
export function sanitizeFileName(name: string | null | undefined): string {
  const safe = (name ?? "")
    .replace(/[/\\?%*:|"<>\u0000-\u001f\u007f]/g, "-")
    .trim()
    .replace(/^\.+/, (dots) => "-".repeat(dots.length));
  return safe === "" ? "transcript" : safe;
}

export interface ExportRequestBody {
  format: ExportFormat;
  speaker_labels: boolean;
  timestamps: boolean;
  language_labels: boolean;
  language_label_format?: LanguageLabelFormat;
  translation?: ExportTranslationMode;
  filename: string;
}

export function buildExportRequestBody(format: ExportFormat, choices: ExportChoices, name: string, hasTranslation: boolean): ExportRequestBody {
  return {
    format,
    speaker_labels: choices.speakerLabels,
    timestamps: choices.timestamps,
    language_labels: choices.languageLabels,
    ...(choices.languageLabels ? { language_label_format: choices.languageLabelFormat } : {}),
    ...(hasTranslation ? { translation: exportTranslationMode(choices.languages) } : {}),
    filename: sanitizeFileName(name),
  };
}

export interface ExportPreviewBlock {
  timestampMs: number | null;
  speakerName: string | null;
  text: string;
  languageLabel: string | null;
  translationText: string | null;
  translationLanguageLabel: string | null;
}

export const PREVIEW_TOKENS = 300;
export const PREVIEW_BLOCKS = 2;

/** "1:02:05" from an hour on, else "1:05" / "0:09". */
export function formatPreviewTimestamp(ms: number): string {
  const whole = Math.max(0, Math.floor(ms / 1000));
  const h = Math.floor(whole / 3600);
  const m = Math.floor((whole % 3600) / 60);
  const s = String(whole % 60).padStart(2, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${s}` : `${m}:${s}`;
}

export function buildExportPreview(
  tokens: ReadonlyArray<SttToken>,
  speakerNames: Record<string, string | null>,
  speakerLabels: boolean,
  timestamps: boolean,
  languageLabels: boolean,
  languageLabelFormat: LanguageLabelFormat,
  translationMode: ExportTranslationMode | null,
): ExportPreviewBlock[] {
  const labelOf = (token: SttToken) => {
    if (!token.language) return null;
    return languageLabelFormat === "name" ? languageDisplayName(token.language) : token.language;
  };
  type Block = ExportPreviewBlock & { speaker: string | null };
  const blocks: Block[] = [];
  let current: Block | null = null;
  for (const token of tokens) {
    const translation = token.translation_status === "translation";
    if (translationMode === null && translation) continue;
    if (translationMode === "source_language" && translation) continue;
    if (translationMode === "target_language" && !translation) continue;
    const speaker = token.speaker ? token.speaker : null;
    const joinsAsTranslation = translationMode === "both" && current !== null && current.speaker === speaker && translation;
    if (!joinsAsTranslation && (current === null || current.speaker !== speaker)) {
      current = {
        speaker,
        timestampMs: timestamps ? (token.start_ms ?? null) : null,
        speakerName: speakerLabels && speaker ? speakerNames[speaker] || `Speaker ${speaker}` : null,
        text: "",
        languageLabel: languageLabels ? labelOf(token) : null,
        translationText: null,
        translationLanguageLabel: null,
      };
      blocks.push(current);
    }
    const block = current as Block;
    if (joinsAsTranslation) {
      block.translationText = (block.translationText ?? "") + token.text;
      if (languageLabels && block.translationLanguageLabel === null) block.translationLanguageLabel = labelOf(token);
    } else {
      block.text += token.text;
    }
  }
  return blocks.map(({ speaker: _speaker, ...block }) => block);
}

export interface ExportCall {
  baseUrl: string;
  transcriptionId: string;
  body: ExportRequestBody;
  accessToken: string;
  appVersion: string;
  platform: string;
  fetch: typeof globalThis.fetch;
}

/** An answer outside 2xx to the export request; `status` is the HTTP status. */
export class ExportFailedError extends Error {
  constructor(readonly status: number) {
    super(`Export failed: ${status}`);
    this.name = "ExportFailedError";
  }
}

/** The file's bytes; rejects with an `ExportFailedError` ("Export failed: <status>") for an answer outside 2xx. */
export async function requestTranscriptExport({ baseUrl, transcriptionId, body, accessToken, appVersion, platform, fetch }: ExportCall): Promise<Uint8Array> {
  const response = await fetch(`${baseUrl}/api/v1/transcriptions/${encodeURIComponent(transcriptionId)}/export`, {
    method: "POST",
    headers: {
      "X-Access-Token": `Bearer ${accessToken}`,
      "Content-Type": "application/json",
      "X-App-Version": appVersion,
      "X-OS": platform,
    },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new ExportFailedError(response.status);
  return new Uint8Array(await response.arrayBuffer());
}
