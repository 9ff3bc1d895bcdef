import { FullWindowScreen } from "../../components/FullWindowScreen";
import { FeaturePlaceholder } from "../../components/FeaturePlaceholder";

export default function LoginScreen() {
  return (
    <FullWindowScreen>
      <FeaturePlaceholder name="Sign in" />
    </FullWindowScreen>
  );
}
