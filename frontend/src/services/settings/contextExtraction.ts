// Extraction of terms and general context from a file, sent straight to the back end (multipart),
// and the texts of the extraction dialog.
import { fetch } from "../../platform/http";
import { platform } from "../../platform/os";
import { getVersion } from "../../platform/app";
import { getValidAccessToken } from "../auth/tokens";
import type { SttContextEntry } from "./context";

export const EXTRACTION_FORMATS = ["txt", "md", "pdf", "docx"] as const;
/** Files above this size are refused before they are read. */
export const MAX_EXTRACTION_FILE_BYTES = 20 * 1024 * 1024;

export interface ExtractedContext {
  terms: string[];
  general: SttContextEntry[];
}

const extensionOf = (name: string) => (name.includes(".") ? name.slice(name.lastIndexOf(".") + 1).toLowerCase() : "");

/** The field "file_format" for a file name: md, pdf, docx, else txt. */
export function fileFormatOf(name: string): "txt" | "md" | "pdf" | "docx" {
  const ext = extensionOf(name);
  if (ext === "md" || ext === "markdown") return "md";
  if (ext === "pdf" || ext === "docx") return ext;
  return "txt";
}

/** Why a picked file cannot be extracted (the notice), or null. */
export function extractionFileProblem(file: { name: string; size: number }): string | null {
  if (!(EXTRACTION_FORMATS as readonly string[]).includes(extensionOf(file.name))) return `Unsupported file format. Accepted formats: ${EXTRACTION_FORMATS.join(", ")}`;
  if (file.size > MAX_EXTRACTION_FILE_BYTES) return "The file is too large. Files up to 20 MB can be extracted.";
  return null;
}

/** Terms made distinct (first kept), general entries as they came; missing lists are empty. */
export function readExtractionAnswer(answer: unknown): ExtractedContext {
  const a = (answer && typeof answer === "object" ? answer : {}) as { terms?: unknown; general?: unknown };
  const terms = Array.isArray(a.terms) ? a.terms.filter((t): t is string => typeof t === "string") : [];
  const general = Array.isArray(a.general)
    ? a.general.filter((e): e is SttContextEntry => !!e && typeof e === "object" && typeof e.key === "string" && typeof e.value === "string")
    : [];
  return { terms: [...new Set(terms)], general };
}

/** The identity headers of a direct call: the bearer token when there is one, the app version and the platform. */
export async function directCallHeaders(): Promise<Record<string, string>> {
  const headers: Record<string, string> = {};
  const token = await getValidAccessToken();
  if (token) headers.Authorization = `Bearer ${token}`;
  headers["X-App-Version"] = await getVersion().catch(() => "");
  headers["X-OS"] = await platform().catch(() => "");
  return headers;
}

/** Sends the file to the extraction endpoint of the region; fails on a status outside 200-299. */
export async function extractContextFromFile(options: { regionBaseUrl: string; organizationId: string; file: File; signal: AbortSignal }): Promise<ExtractedContext> {
  const body = new FormData();
  body.append("file", options.file, options.file.name);
  body.append("organization_id", options.organizationId);
  body.append("file_format", fileFormatOf(options.file.name));
  const response = await fetch(`${options.regionBaseUrl}/api/v1/llm/extract-context/file`, {
    method: "POST",
    headers: await directCallHeaders(),
    body,
    signal: options.signal,
  });
  if (!response.ok) throw new Error(`Request failed: ${response.status}`);
  return readExtractionAnswer(await response.json());
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** The success step's first line. */
export function extractedSummary(terms: number, general: number): string {
  const generalPart = general > 0 ? `and ${plural(general, "general context entry", "general context entries")} ` : "";
  return `We extracted ${plural(terms, "term", "terms")} ${generalPart}from your input. This context will be used alongside the context you set in settings.`;
}

/** The success step's second line when anything was dropped by the cut, else null. */
export function droppedSummary(droppedTerms: number, droppedGeneral: number): string | null {
  const parts = [
    ...(droppedGeneral ? [plural(droppedGeneral, "general context entry", "general context entries")] : []),
    ...(droppedTerms ? [plural(droppedTerms, "term", "terms")] : []),
  ];
  if (!parts.length) return null;
  return `${parts.join(" and ")} ${droppedTerms + droppedGeneral === 1 ? "was" : "were"} not applied as applying them would exceed the context limit.`;
}
