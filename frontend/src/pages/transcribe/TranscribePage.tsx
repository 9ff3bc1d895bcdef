import { LiveModePage } from "../liveSession/LiveModePage";

export default function TranscribePage() {
  return <LiveModePage type="transcription" />;
}
