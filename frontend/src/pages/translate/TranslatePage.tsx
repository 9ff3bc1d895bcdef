import { LiveSessionPage } from "../transcribe/LiveSessionPage";

export default function TranslatePage() {
  return <LiveSessionPage type="translation" />;
}
