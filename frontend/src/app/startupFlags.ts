// Reads the signed-in user's onboarding flags from the user's settings file.
import type { AppServices } from "./appServices";

export interface StartupFlags {
  isOnboarding: boolean;
  isTalveraOnboarding: boolean;
  isTranslatorOnboarding: boolean;
  isVoiceTypingOnboarding: boolean;
}

const KEYS = ["isOnboarding", "isTalveraOnboarding", "translatorOnboarding", "isVoiceTypingOnboarding"] as const;

/**
 * Reads the four keys together; an absent "isOnboarding" counts as true and is written back (so
 * is any value that is not a boolean, as the boolean it counts as). `isCurrent` is asked after
 * the reads: when a newer sign-in or sign-out has happened meanwhile, nothing is written
 * and null is returned, so one user's flags never land in another user's file or state.
 */
export async function loadStartupFlags(
  services: Pick<AppServices, "getFromUserStore" | "saveToUserStore">,
  isCurrent: () => boolean,
): Promise<StartupFlags | null> {
  const read = (key: string) => (services.getFromUserStore ? services.getFromUserStore(key).catch(() => undefined) : Promise.resolve(undefined));
  const [onboarding, talvera, translator, voiceTyping] = await Promise.all(KEYS.map(read));
  if (!isCurrent()) return null;
  const isOnboarding = onboarding === undefined || onboarding === null ? true : Boolean(onboarding);
  // Written back only when the file does not hold that value already: each write replaces the
  // settings file, and the first screen waits for it.
  if (onboarding !== isOnboarding) {
    try {
      if (!services.saveToUserStore) throw new Error("no user store");
      await services.saveToUserStore("isOnboarding", isOnboarding);
    } catch (error) {
      console.error("[ONBOARDING] Failed to write isOnboarding:", error);
    }
    if (!isCurrent()) return null;
  }
  return {
    isOnboarding,
    isTalveraOnboarding: Boolean(talvera),
    isTranslatorOnboarding: Boolean(translator),
    isVoiceTypingOnboarding: Boolean(voiceTyping),
  };
}
