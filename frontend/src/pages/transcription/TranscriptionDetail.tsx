import { FeaturePlaceholder } from "../../components/FeaturePlaceholder";

export default function TranscriptionDetail({ mode }: { mode: "transcription" | "translation" }) {
  return <FeaturePlaceholder name={mode === "translation" ? "Translation" : "Transcription"} />;
}
