// Starting and finishing the three feature onboardings: their keys in the user's settings file,
// their flag in the user slice and the page each one lands on.
import type { getAppRouter } from "../../app/routes";
import { saveToUserStore } from "../../services/settings/stores";
import type { AppDispatch } from "../../state/store";
import { setIsTalveraOnboarding, setIsTranslatorOnboarding, setIsVoiceTypingOnboarding } from "../../state/userStore";

export type Feature = "voiceTyping" | "talvera" | "translator";

export const FEATURE_ONBOARDINGS: Record<Feature, { runningKey: string; doneKey: string; route: string; setFlag: (value: boolean) => { type: string; payload: boolean } }> = {
  voiceTyping: { runningKey: "isVoiceTypingOnboarding", doneKey: "voiceTypingOnboarded", route: "/", setFlag: setIsVoiceTypingOnboarding },
  talvera: { runningKey: "isTalveraOnboarding", doneKey: "talveraOnboarded", route: "/transcribe", setFlag: setIsTalveraOnboarding },
  translator: { runningKey: "translatorOnboarding", doneKey: "translatorOnboarded", route: "/translate", setFlag: setIsTranslatorOnboarding },
};

type Navigate = Pick<ReturnType<typeof getAppRouter>, "navigate">;

/** Marks the feature as onboarded, leaves its onboarding and opens its page. */
export async function finishFeatureOnboarding(feature: Feature, dispatch: AppDispatch, router: Navigate): Promise<void> {
  const { runningKey, doneKey, route, setFlag } = FEATURE_ONBOARDINGS[feature];
  const store = (key: string, value: boolean) => saveToUserStore(key, value).catch((error: unknown) => console.error(`[ONBOARDING] Failed to store ${key}:`, error));
  await store(doneKey, true);
  await store(runningKey, false);
  dispatch(setFlag(false));
  await router.navigate(route);
}
