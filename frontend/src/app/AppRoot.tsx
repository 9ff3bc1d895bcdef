// The one root component: the overlay window gets the dictation overlay only; every other window
// runs the start sequence and shows loading, sign-in, onboarding or the routed application.
import { lazy, Suspense, useEffect, type ReactNode } from "react";
import { windowLabel } from "../platform/bridge";
import { useAppServices } from "./appServices";
import { useAppSelector } from "./hooks";
import { LoadingScreen } from "./LoadingScreen";
import { chooseScreen } from "./screenChoice";
import { loadLoginScreen, loadMainScreen, loadRoutedApp, markNextScreenShown } from "./screenModules";
import { useStartSequence } from "./useStartSequence";

// The routed application (router, main layout) is its own download, fetched when it first shows.
const RoutedApp = lazy(loadRoutedApp);
// The routed application's dialogs; waits for the rest of the main screen's code with it.
const ModalsProvider = lazy(loadMainScreen);
const OverlayView = lazy(() => import("../pages/overlay/OverlayView"));
const LoginScreen = lazy(loadLoginScreen);
const OnboardingFlow = lazy(() => import("../pages/onboarding/OnboardingFlow"));
const TalveraOnboarding = lazy(() => import("../pages/featureOnboarding/TalveraOnboarding"));
const TranslatorOnboarding = lazy(() => import("../pages/featureOnboarding/TranslatorOnboarding"));
const VoiceTypingOnboarding = lazy(() => import("../pages/featureOnboarding/VoiceTypingOnboarding"));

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
        <ModalsProvider modalProps={{ styles: { content: { background: "white" }, header: { background: "white" } } }}>
          <RoutedProviders>{show(<RoutedApp />)}</RoutedProviders>
        </ModalsProvider>,
      );
  }
}
