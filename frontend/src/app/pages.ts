// The routed pages, each its own download (see loadable): a page whose code is already in (the
// one the main screen opens on is fetched with it) renders with the router at once.
import { loadable } from "./loadable";

export const VoiceTypingHome = loadable(() => import("../pages/voiceTyping/VoiceTypingHome"));
export const SettingsPage = loadable(() => import("../pages/settings/SettingsPage"));
export const TranscribePage = loadable(() => import("../pages/transcribe/TranscribePage"));
export const TranslatePage = loadable(() => import("../pages/translate/TranslatePage"));
export const ProjectsPage = loadable(() => import("../pages/projects/ProjectsPage"));
export const ProjectDetailPage = loadable(() => import("../pages/projects/ProjectDetailPage"));
export const TranscriptionDetailPage = loadable(() => import("../pages/transcription/TranscriptionDetailPage"));
export const HelpPage = loadable(() => import("../pages/help/HelpPage"));
export const ForceUpdateScreen = loadable(() => import("../pages/forceUpdate/ForceUpdateScreen"));
