// What keeps dictation from working, in the order the overlay tests it; the first that holds is shown.
import type { SttStatus } from "../../services/stt/types";

export interface OverlayWarning {
  key: "isViewer" | "error" | "no-mic" | "no-api-key" | "no-audio";
  title: string;
  description: string;
}

export interface WarningInputs {
  isViewer: boolean;
  status: SttStatus;
  hasMicPermission: boolean;
  noAudio: boolean;
}

const WARNINGS: Array<OverlayWarning & { applies: (i: WarningInputs) => boolean }> = [
  { key: "isViewer", title: "You're a viewer", description: "Viewers can't use voice typing. Contact the organization admin.", applies: (i) => i.isViewer },
  { key: "error", title: "An unexpected error occurred", description: "Please reload the app and try again.", applies: (i) => i.status === "error" },
  { key: "no-mic", title: "No microphone permission", description: "Grant microphone permission in System Settings to use dictation.", applies: (i) => !i.hasMicPermission },
  { key: "no-api-key", title: "Unauthenticated", description: "Please sign in to use voice typing.", applies: (i) => i.status === "no_api_key" },
  { key: "no-audio", title: "We can't hear you.", description: "Check if your microphone input is working.", applies: (i) => i.noAudio },
];

export function overlayWarning(inputs: WarningInputs): OverlayWarning | null {
  const found = WARNINGS.find((w) => w.applies(inputs));
  return found ? { key: found.key, title: found.title, description: found.description } : null;
}
