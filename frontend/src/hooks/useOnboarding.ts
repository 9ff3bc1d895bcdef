// Whether the three feature onboardings are done, read once when the page mounts.
import { useEffect, useState } from "react";
import { getFromUserStore } from "../services/settings/stores";

export interface OnboardingFlags {
  isLoading: boolean;
  isVoiceTypingOnboarded: boolean;
  isTalveraOnboarded: boolean;
  isTranslatorOnboarded: boolean;
}

export function useOnboarding(): OnboardingFlags {
  const [flags, setFlags] = useState<OnboardingFlags>({ isLoading: true, isVoiceTypingOnboarded: false, isTalveraOnboarded: false, isTranslatorOnboarded: false });
  useEffect(() => {
    let live = true;
    console.debug("[ONBOARDING]: useOnboarding hook fired");
    Promise.all([getFromUserStore("voiceTypingOnboarded"), getFromUserStore("talveraOnboarded"), getFromUserStore("translatorOnboarded")])
      .then(([voiceTyping, talvera, translator]) => {
        console.debug("[ONBOARDING]: resolved values", { voiceTyping, talvera, translator });
        if (live) setFlags({ isLoading: false, isVoiceTypingOnboarded: !!voiceTyping, isTalveraOnboarded: !!talvera, isTranslatorOnboarded: !!translator });
      })
      .catch((error: unknown) => {
        console.error("[ONBOARDING]: failed to load onboarding flags", error);
        if (live) setFlags((f) => ({ ...f, isLoading: false }));
      });
    return () => {
      live = false;
    };
  }, []);
  return flags;
}
