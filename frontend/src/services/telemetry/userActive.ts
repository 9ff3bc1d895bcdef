// The "user_active" rule: whether a use of the app counts as real activity.
import { secureStore, SecureStoreKey } from "../secureStore";
import { AnalyticsEvent, trackEvent } from "./analytics";

export type ActivationSource = "voice_typing" | "transcription" | "translation" | "history";

export interface ActivityRecord {
  activationSource: ActivationSource;
  mode?: "voice_typing" | "live" | "saved";
  saved?: boolean;
  durationMs?: number;
  transcriptChars?: number;
  translatedChars?: number;
  sessionId?: string;
  action?: string;
}

export function isUserActive(record: ActivityRecord): boolean {
  const duration = record.durationMs ?? 0;
  const transcript = record.transcriptChars ?? 0;
  const translated = record.translatedChars ?? 0;
  switch (record.activationSource) {
    case "voice_typing":
      return duration >= 5000 || transcript >= 20;
    case "history":
      return true;
    default:
      return duration >= 30000 || transcript >= 100 || translated >= 100;
  }
}

/** Sends "user_active" when the rule holds and an organization is selected; never throws. */
export async function reportUserActive(record: ActivityRecord): Promise<void> {
  try {
    if (!isUserActive(record)) return;
    const organizationId = await secureStore.get(SecureStoreKey.SELECTED_ORGANIZATION_ID);
    if (!organizationId) return;
    const fields = Object.fromEntries(Object.entries(record).filter(([, v]) => v !== undefined));
    trackEvent(AnalyticsEvent.USER_ACTIVE, { organizationId }, {
      ...fields,
      $set_once: { activatedAt: new Date().toISOString(), activationSource: record.activationSource },
    });
  } catch (error) {
    console.error("[Analytics] Error sending user_active event:", error);
  }
}

interface CountedToken {
  text?: string;
  translation_status?: string;
  pause?: boolean;
}

export function countTokenChars(tokens: ReadonlyArray<CountedToken>): { transcriptChars: number; translatedChars: number } {
  let transcriptChars = 0;
  let translatedChars = 0;
  for (const token of tokens) {
    if ("pause" in token) continue;
    const length = token.text?.length ?? 0;
    if (token.translation_status === "translation") translatedChars += length;
    else transcriptChars += length;
  }
  return { transcriptChars, translatedChars };
}
