// The voice-typing introduction: inserting text into other applications, a shortcut test and a
// live demo. It always starts at its first step.
import { useState } from "react";
import { useAppDispatch } from "../../app/hooks";
import { getAppRouter } from "../../app/routes";
import { OnboardingFrame } from "../../components/onboarding/OnboardingFrame";
import { useInitShortcut } from "../../hooks/useInitShortcut";
import { usePermissions } from "../../hooks/usePermissions";
import { useShortcutListener } from "../../hooks/useShortcutListener";
import { knownPlatformName } from "../../utils/platformName";
import { AccessibilityStep } from "./AccessibilityStep";
import { finishFeatureOnboarding } from "./finishFeatureOnboarding";
import { ShortcutTestStep } from "./ShortcutTestStep";
import { VoiceTypingDemoStep } from "./VoiceTypingDemoStep";

export default function VoiceTypingOnboarding() {
  const dispatch = useAppDispatch();
  const first = knownPlatformName() === "windows" ? 2 : 1;
  const [step, setStep] = useState(first);
  const [direction, setDirection] = useState(1);
  const permissions = usePermissions();
  useInitShortcut();
  // The shortcut test and the demo react to the shortcut only once its listener runs.
  useShortcutListener();

  const move = (dir: number) => {
    setDirection(dir);
    setStep((s) => s + dir);
  };
  const finish = () => void finishFeatureOnboarding("voiceTyping", dispatch, getAppRouter());

  return (
    <OnboardingFrame stepKey={step} direction={direction} onBack={step > first ? () => move(-1) : undefined} onSkip={step < 3 ? () => move(1) : finish}>
      {step === 1 && <AccessibilityStep permissions={permissions} onNext={() => move(1)} />}
      {step === 2 && <ShortcutTestStep onNext={() => move(1)} />}
      {step === 3 && <VoiceTypingDemoStep onFinish={finish} />}
    </OnboardingFrame>
  );
}
