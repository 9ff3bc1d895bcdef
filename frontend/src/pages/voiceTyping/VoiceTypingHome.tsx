import { FeaturePlaceholder } from "../../components/FeaturePlaceholder";

export default function VoiceTypingHome() {
  return <FeaturePlaceholder name="Voice Typing" />;
}
