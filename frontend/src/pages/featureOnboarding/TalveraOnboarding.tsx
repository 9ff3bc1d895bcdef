import { FullWindowScreen } from "../../components/FullWindowScreen";
import { FeaturePlaceholder } from "../../components/FeaturePlaceholder";

export default function TalveraOnboarding() {
  return (
    <FullWindowScreen>
      <FeaturePlaceholder name="Talvera" />
    </FullWindowScreen>
  );
}
