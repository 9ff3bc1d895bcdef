import { LiveModePage } from "../liveSession/LiveModePage";

export default function TranslatePage() {
  return <LiveModePage type="translation" />;
}
