import { LiveSessionPage } from "./LiveSessionPage";

export default function TranscribePage() {
  return <LiveSessionPage type="transcription" />;
}
