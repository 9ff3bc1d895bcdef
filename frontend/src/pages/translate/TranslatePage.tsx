import { FeaturePlaceholder } from "../../components/FeaturePlaceholder";

export default function TranslatePage() {
  return <FeaturePlaceholder name="Translator" />;
}
