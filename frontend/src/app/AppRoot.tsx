// The one root component: the overlay window gets the dictation overlay only; every other window
// runs the start sequence and shows loading, sign-in, onboarding or the routed application.
import { lazy, Suspense, useEffect, type ReactNode } from "react";
import { loadable, useLoaded, type Code } from "./loadable";
import { windowLabel } from "../platform/bridge";
import { useAppServices } from "./appServices";
import { useAppSelector } from "./hooks";
import { LoadingScreen } from "./LoadingScreen";
import { chooseScreen } from "./screenChoice";
import { LoginScreen, MainScreen, markNextScreenShown, RoutedApp } from "./screenModules";
import { useStartSequence } from "./useStartSequence";

// The main screen (the dialogs provider around the routed application's providers and the routed
// application with its router and main layout) and the sign-in screen come with what they draw
// (see screenModules). The overlay's view shows nothing until its code is in.
const OverlayView = lazy(() => import("../pages/overlay/OverlayView"));
const OnboardingFlow = loadable(() => import("../pages/onboarding/OnboardingFlow"));
const TalveraOnboarding = loadable(() => import("../pages/featureOnboarding/TalveraOnboarding"));
const TranslatorOnboarding = loadable(() => import("../pages/featureOnboarding/TranslatorOnboarding"));
const VoiceTypingOnboarding = loadable(() => import("../pages/featureOnboarding/VoiceTypingOnboarding"));

// The code each screen after the loading screen waits for: the loading screen stays as it is
// until that code is in, and the screen then renders in one pass.
const SCREEN_CODE: Partial<Record<ReturnType<typeof chooseScreen>, Code>> = {
  login: LoginScreen,
  onboarding: OnboardingFlow,
  talveraOnboarding: TalveraOnboarding,
  translatorOnboarding: TranslatorOnboarding,
  voiceTypingOnboarding: VoiceTypingOnboarding,
  app: MainScreen,
};

const PassThrough = ({ children }: { children: ReactNode }) => children;

// Commits with the screen it stands beside, once that screen's code is in.
function ScreenShown() {
  useEffect(markNextScreenShown, []);
  return null;
}

export function AppRoot() {
  const label = windowLabel();
  const services = useAppServices();
  const { initialised, flagsLoaded } = useStartSequence(label, services);
  const authStatus = useAppSelector((s) => s.auth.authStatus);
  const user = useAppSelector((s) => s.user);

  const screen = chooseScreen({
    label,
    initialised,
    flagsLoaded,
    authStatus,
    isOnboarding: user.isOnboarding,
    isTalveraOnboarding: user.isTalveraOnboarding,
    isTranslatorOnboarding: user.isTranslatorOnboarding,
    isVoiceTypingOnboarding: user.isVoiceTypingOnboarding,
  });

  const ready = useLoaded(SCREEN_CODE[screen] ?? null);
  const show = (element: ReactNode) => (
    <Suspense fallback={screen === "overlay" ? null : <LoadingScreen />}>
      {element}
      <ScreenShown />
    </Suspense>
  );
  const RoutedProviders = services.RoutedProviders ?? PassThrough;

  switch (screen) {
    case "overlay":
      return show(<OverlayView />);
    case "loading":
      return <LoadingScreen />;
  }
  if (!ready) return <LoadingScreen />;
  switch (screen) {
    case "login":
      return show(<LoginScreen />);
    case "onboarding":
      return show(<OnboardingFlow />);
    case "talveraOnboarding":
      return show(<TalveraOnboarding />);
    case "translatorOnboarding":
      return show(<TranslatorOnboarding />);
    case "voiceTypingOnboarding":
      return show(<VoiceTypingOnboarding />);
    case "app":
      return show(
        <MainScreen modalProps={{ styles: { content: { background: "white" }, header: { background: "white" } } }}>
          <RoutedProviders>{show(<RoutedApp />)}</RoutedProviders>
        </MainScreen>,
      );
  }
}
