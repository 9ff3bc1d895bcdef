// The first-run onboarding's steps, their order on each platform, and the questionnaire's
// options and analytics payloads.

export const FIRST_STEP = 1;
export const LAST_STEP = 6;
/** Screen capture exists on macOS only; elsewhere the flow goes from the microphone to its test. */
export const SCREEN_CAPTURE_STEP = 4;

export const STEP_KEY = "onboardingStep";
export const ONBOARDING_KEY = "isOnboarding";

export function stepAfter(step: number, isMac: boolean): number {
  const next = step + 1;
  return !isMac && next === SCREEN_CAPTURE_STEP ? next + 1 : next;
}

export function stepBefore(step: number, isMac: boolean): number {
  const previous = step - 1;
  return !isMac && previous === SCREEN_CAPTURE_STEP ? previous - 1 : previous;
}

/**
 * The step to show for a stored value: step 1 when nothing usable is stored, the nearest end for
 * a number outside 1..6, and the step after it for one that does not exist on this platform (the
 * user had got past the step before it).
 */
export function clampStep(stored: unknown, isMac: boolean): number {
  if (typeof stored !== "number" || !Number.isFinite(stored)) return FIRST_STEP;
  const step = Math.min(LAST_STEP, Math.max(FIRST_STEP, Math.trunc(stored)));
  return !isMac && step === SCREEN_CAPTURE_STEP ? step + 1 : step;
}

export const SOURCES = ["Social media", "Newsletter", "AI chat", "Search engine", "Event", "Friends or Family", "Colleague", "Other"] as const;
export const SOCIAL_PLATFORMS = ["TikTok", "Instagram", "YouTube", "X", "Other"] as const;
export const CHAT_APPS = ["ChatGPT", "Claude", "Gemini", "Copilot", "Perplexity", "Other"] as const;

export interface SourceAnswers {
  sources: string[];
  socialPlatforms: string[];
  chatApps: string[];
  socialOther: string;
  newsletter: string;
  chatOther: string;
  other: string;
}

export const EMPTY_SOURCE_ANSWERS: SourceAnswers = { sources: [], socialPlatforms: [], chatApps: [], socialOther: "", newsletter: "", chatOther: "", other: "" };

/** The "source" answer as sent: a follow-up's answers only while its source is chosen. */
export function sourcePayload(a: SourceAnswers): Record<string, unknown> {
  const payload: Record<string, unknown> = { question: "source", sources: a.sources };
  if (a.sources.includes("Social media")) {
    payload.socialMediaPlatforms = a.socialPlatforms;
    if (a.socialPlatforms.includes("Other")) payload.socialMediaOther = a.socialOther;
  }
  if (a.sources.includes("Newsletter")) payload.newsletter = a.newsletter;
  if (a.sources.includes("AI chat")) {
    payload.aiChatApps = a.chatApps;
    if (a.chatApps.includes("Other")) payload.aiChatOther = a.chatOther;
  }
  if (a.sources.includes("Other")) payload.other = a.other;
  return payload;
}

export interface UseCase {
  id: string;
  title: string;
}

export const USE_CASES: readonly UseCase[] = [
  { id: "meetings_conversations", title: "Meetings & conversations" },
  { id: "real_time_translation", title: "Real-time translation" },
  { id: "voice_typing_any_app", title: "Voice typing in any app" },
  { id: "interviews_content_creation", title: "Interviews & content creation" },
  { id: "studying_lectures", title: "Studying & lectures" },
  { id: "work_productivity", title: "Work & productivity" },
];

export function useCasePayload(ids: readonly string[]): Record<string, unknown> {
  return { question: "use_case", use_cases: [...ids] };
}

export function shuffled<T>(items: readonly T[], random: () => number = Math.random): T[] {
  return items
    .map((item) => ({ item, key: random() }))
    .sort((a, b) => a.key - b.key)
    .map(({ item }) => item);
}

/** Drawn once per window, so the order stays while the user goes back and forth. */
export const SHUFFLED_USE_CASES = shuffled(USE_CASES);

/** Adds or removes `value`, keeping the order in which values were chosen. */
export function toggled(list: readonly string[], value: string): string[] {
  return list.includes(value) ? list.filter((v) => v !== value) : [...list, value];
}
