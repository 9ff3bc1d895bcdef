import { FullWindowScreen } from "../../components/FullWindowScreen";
import { FeaturePlaceholder } from "../../components/FeaturePlaceholder";

export default function TranslatorOnboarding() {
  return (
    <FullWindowScreen>
      <FeaturePlaceholder name="Translator" />
    </FullWindowScreen>
  );
}
