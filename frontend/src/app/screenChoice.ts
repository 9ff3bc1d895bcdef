// Which screen the root shows, from the window label and the start-up state (first match wins).
import type { AuthStatus } from "../state/authStore";

export type Screen =
  | "overlay"
  | "loading"
  | "login"
  | "onboarding"
  | "talveraOnboarding"
  | "translatorOnboarding"
  | "voiceTypingOnboarding"
  | "app";

export interface ScreenInputs {
  label: string | null;
  initialised: boolean;
  flagsLoaded: boolean;
  authStatus: AuthStatus;
  isOnboarding: boolean;
  isTalveraOnboarding: boolean;
  isTranslatorOnboarding: boolean;
  isVoiceTypingOnboarding: boolean;
}

export const OVERLAY_LABEL = "overlay";

export function chooseScreen(s: ScreenInputs): Screen {
  if (s.label === OVERLAY_LABEL) return "overlay";
  if (!s.label || !s.initialised) return "loading";
  if (s.authStatus === "authenticated" && !s.flagsLoaded) return "loading";
  if (s.authStatus === "unauthenticated") return "login";
  if (s.isOnboarding) return "onboarding";
  if (s.isTalveraOnboarding) return "talveraOnboarding";
  if (s.isTranslatorOnboarding) return "translatorOnboarding";
  if (s.isVoiceTypingOnboarding) return "voiceTypingOnboarding";
  return "app";
}
