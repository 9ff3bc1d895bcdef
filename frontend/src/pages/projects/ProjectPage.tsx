import { FeaturePlaceholder } from "../../components/FeaturePlaceholder";

export default function ProjectPage() {
  return <FeaturePlaceholder name="Project" />;
}
