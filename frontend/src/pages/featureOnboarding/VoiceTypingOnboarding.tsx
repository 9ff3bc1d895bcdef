import { FullWindowScreen } from "../../components/FullWindowScreen";
import { FeaturePlaceholder } from "../../components/FeaturePlaceholder";

export default function VoiceTypingOnboarding() {
  return (
    <FullWindowScreen>
      <FeaturePlaceholder name="Voice Typing" />
    </FullWindowScreen>
  );
}
