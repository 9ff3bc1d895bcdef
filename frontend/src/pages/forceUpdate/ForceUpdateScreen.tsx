import { FullWindowScreen } from "../../components/FullWindowScreen";
import { FeaturePlaceholder } from "../../components/FeaturePlaceholder";

export default function ForceUpdateScreen() {
  return (
    <FullWindowScreen>
      <FeaturePlaceholder name="New version is here!" />
    </FullWindowScreen>
  );
}
