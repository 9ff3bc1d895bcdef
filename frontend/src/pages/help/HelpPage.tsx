import { FeaturePlaceholder } from "../../components/FeaturePlaceholder";

export default function HelpPage() {
  return <FeaturePlaceholder name="Help" />;
}
