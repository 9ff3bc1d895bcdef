import { FeaturePlaceholder } from "../../components/FeaturePlaceholder";

export default function ProjectsPage() {
  return <FeaturePlaceholder name="Projects" />;
}
