// The first-run introduction: questionnaire, microphone, microphone test and languages. The step
// shown is kept in the user's settings file, so a restart comes back to it.
import { useCallback, useEffect, useState } from "react";
import { useAppDispatch } from "../../app/hooks";
import { DeviceMonitorProvider } from "../../components/devices/DeviceMonitorProvider";
import { OnboardingFrame } from "../../components/onboarding/OnboardingFrame";
import { useAnalytics } from "../../hooks/useAnalytics";
import { useInitShortcut } from "../../hooks/useInitShortcut";
import { getFromUserStore, saveToUserStore } from "../../services/settings/stores";
import { AnalyticsEvent } from "../../services/telemetry/analytics";
import { setIsOnboarding } from "../../state/userStore";
import { getPlatformName } from "../../utils/platformName";
import { LanguagesStep } from "./LanguagesStep";
import { MicTestStep } from "./MicTestStep";
import { FIRST_STEP, LAST_STEP, ONBOARDING_KEY, STEP_KEY, clampStep, sourcePayload, stepAfter, stepBefore, useCasePayload } from "./onboardingSteps";
import { PermissionStep } from "./PermissionStep";
import { SourceStep } from "./SourceStep";
import { UseCaseStep } from "./UseCaseStep";

const store = (key: string, value: unknown) => saveToUserStore(key, value).catch((error: unknown) => console.error(`[ONBOARDING] Failed to store ${key}:`, error));

export default function OnboardingFlow() {
  const dispatch = useAppDispatch();
  const { capture } = useAnalytics();
  useInitShortcut();
  const [step, setStep] = useState(FIRST_STEP);
  const [direction, setDirection] = useState(1);
  const [isMac, setIsMac] = useState(false);

  useEffect(() => {
    let live = true;
    (async () => {
      const mac = (await getPlatformName().catch(() => "linux")) === "macos";
      const stored = await getFromUserStore(STEP_KEY).catch(() => undefined);
      if (!live) return;
      setIsMac(mac);
      setStep(clampStep(stored, mac));
    })();
    return () => {
      live = false;
    };
  }, []);

  const moveTo = useCallback(async (next: number, dir: number) => {
    setDirection(dir);
    await store(STEP_KEY, next);
    setStep(next);
  }, []);

  const forward = () => void moveTo(Math.min(LAST_STEP, stepAfter(step, isMac)), 1);
  const back = () => void moveTo(Math.max(FIRST_STEP, stepBefore(step, isMac)), -1);

  const finish = async () => {
    capture(AnalyticsEvent.ONBOARDING_FINISH);
    await store(STEP_KEY, FIRST_STEP);
    await store(ONBOARDING_KEY, false);
    dispatch(setIsOnboarding(false));
  };

  const content = (() => {
    switch (step) {
      case 1:
        return (
          <SourceStep
            onSubmit={(answers) => {
              capture(AnalyticsEvent.ONBOARDING_QUESTIONNAIRE_SUBMIT, sourcePayload(answers));
              forward();
            }}
          />
        );
      case 2:
        return (
          <UseCaseStep
            onSubmit={(ids) => {
              capture(AnalyticsEvent.ONBOARDING_QUESTIONNAIRE_SUBMIT, useCasePayload(ids));
              forward();
            }}
          />
        );
      case 3:
        return <PermissionStep kind="microphone" onNext={forward} />;
      case 4:
        return <PermissionStep kind="screen" onNext={forward} />;
      case 5:
        return (
          <DeviceMonitorProvider>
            <MicTestStep onNext={forward} />
          </DeviceMonitorProvider>
        );
      default:
        return <LanguagesStep onFinish={() => void finish()} />;
    }
  })();

  const later = step > FIRST_STEP;
  return (
    <OnboardingFrame stepKey={step} direction={direction} onBack={later ? back : undefined} onSkip={later ? (step === LAST_STEP ? () => void finish() : forward) : undefined}>
      {content}
    </OnboardingFrame>
  );
}
