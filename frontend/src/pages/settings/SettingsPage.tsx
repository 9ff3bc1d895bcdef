import { FeaturePlaceholder } from "../../components/FeaturePlaceholder";

export default function SettingsPage() {
  return <FeaturePlaceholder name="Settings" />;
}
