// Formats a kept dictation again in another style and stores the result as a new dictation,
// without inserting it anywhere.
import { BUILT_IN_STYLE_IDS, FORMAT_TIMEOUT_MS, type DictationDependencies, type SmartFormatRequest } from "./DictationController";

export type RestyleDependencies = Pick<DictationDependencies, "selectedOrganizationId" | "getTextStyle" | "smartFormat" | "platformName" | "finishTranscription" | "track"> & {
  notifyError(message: string): void;
};

export interface RestyleInput {
  text: string;
  styleId: string;
  durationMs: number;
  languages: string[];
  targetApp: string;
}

export const NO_ORGANIZATION_MESSAGE = "No organization is selected. Please select one to restyle this dictation.";
export const RESTYLE_FAILED_MESSAGE = "Could not restyle the dictation.";

function timeout<T>(promise: Promise<T>, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  return Promise.race([promise, new Promise<never>((_, reject) => (timer = setTimeout(() => reject(new Error(`no answer within ${ms} ms`)), ms)))]).finally(() => clearTimeout(timer));
}

/** Answers whether a restyled dictation was saved. */
export async function restyleDictation(deps: RestyleDependencies, input: RestyleInput): Promise<boolean> {
  const organization = await deps.selectedOrganizationId().catch(() => null);
  deps.track("restyle_recording", organization);
  if (!organization) {
    deps.notifyError(NO_ORGANIZATION_MESSAGE);
    return false;
  }
  try {
    let prompt: string | undefined;
    let color = "";
    if (!(BUILT_IN_STYLE_IDS as readonly string[]).includes(input.styleId)) {
      const style = await deps.getTextStyle(input.styleId);
      prompt = style.prompt || undefined;
      color = style.color ?? "";
    }
    const request: SmartFormatRequest = {
      organization_id: organization,
      text: input.text,
      style_text_type: prompt ? "plain" : input.styleId || "plain",
      duration_ms: input.durationMs,
      custom_prompt: prompt,
      languages: input.languages,
      platform: await deps.platformName(),
    };
    const formatted = await timeout(deps.smartFormat(request), FORMAT_TIMEOUT_MS);
    console.log("[DICTATION]: Save restyled transcription");
    await deps.finishTranscription({
      text: formatted,
      original_text: input.text,
      text_style: input.styleId || "plain",
      color,
      duration_ms: input.durationMs,
      restyled: true,
      organization_id: organization,
      restore_clipboard: false,
      text_insertion_method: "clipboard",
      languages: input.languages.join(","),
      target_app: input.targetApp,
      translated: false,
    });
    return true;
  } catch (error) {
    // Nothing is stored and nothing is inserted: a restyle never types into the application in front.
    console.error("[DICTATION]: Restyle failed", error);
    deps.notifyError(RESTYLE_FAILED_MESSAGE);
    return false;
  }
}
