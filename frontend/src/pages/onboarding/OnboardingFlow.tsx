import { FullWindowScreen } from "../../components/FullWindowScreen";
import { FeaturePlaceholder } from "../../components/FeaturePlaceholder";

export default function OnboardingFlow() {
  return (
    <FullWindowScreen>
      <FeaturePlaceholder name="Onboarding" />
    </FullWindowScreen>
  );
}
