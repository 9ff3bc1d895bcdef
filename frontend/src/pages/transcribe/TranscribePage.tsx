import { FeaturePlaceholder } from "../../components/FeaturePlaceholder";

export default function TranscribePage() {
  return <FeaturePlaceholder name="Talvera" />;
}
