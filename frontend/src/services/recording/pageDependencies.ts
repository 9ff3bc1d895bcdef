// The recording engine's links to this page: native commands, the window's speech client, the
// settings and identity stores, the request caches, the file dialog and the app's router.
import { notifyError } from "../../components/notifications";
import { open as openDialog } from "../../platform/dialog";
import { invoke } from "../../platform/bridge";
import { appStore } from "../../state/store";
import { regionalApi, type ListTranscriptionsArgs, type SaveTranscriptionArgs } from "../api/regionalApi";
import { getSelectedOrganizationId, getUserId } from "../auth/identity";
import { loadDesktopAppSettings } from "../settings/desktopAppSettings";
import { pageSpeechClient } from "../stt/pageDependencies";
import { trackEvent } from "../telemetry/analytics";
import { reportUserActive } from "../telemetry/userActive";
import { AUDIO_FILE_EXTENSIONS, type RecordingDeps } from "./LiveSessionController";
import { SessionFile } from "./sessionFile";
import { triggerAsyncTranscription, uploadToBucket } from "./upload";

// The router lives in the routed bundle; the session sits above it and navigates through it.
async function navigate(path: string, options?: { replace?: boolean }) {
  const { getAppRouter } = await import("../../app/routes");
  await getAppRouter().navigate(path, { replace: options?.replace ?? false });
}

export function pageRecordingDeps(): RecordingDeps {
  const run = <T>(action: { unwrap(): Promise<T> }) => action.unwrap();
  return {
    invoke: (command, args) => invoke(command, args ?? {}),
    speech: pageSpeechClient(),
    file: new SessionFile(),
    loadSettings: loadDesktopAppSettings,
    selectedOrganizationId: () => appStore.getState().user.selectedOrganizationId,
    storedOrganizationId: getSelectedOrganizationId,
    userId: getUserId,
    navigate: (path, options) => void navigate(path, options).catch((error) => console.error("[Recorder]: Navigation failed:", error)),
    currentPath: () => window.location.pathname,
    track: (name, properties) => {
      const organizationId = appStore.getState().user.selectedOrganizationId;
      const membership = appStore.getState().user.info?.memberships.find((m) => m.organization_id === organizationId) ?? null;
      if (organizationId) trackEvent(name, { organizationId, membership }, properties);
    },
    reportUserActive,
    saveTranscription: (body) => run(appStore.dispatch(regionalApi.endpoints.saveTranscription.initiate(body as SaveTranscriptionArgs))),
    deleteTranscription: (id) => run(appStore.dispatch(regionalApi.endpoints.deleteTranscription.initiate(id))),
    logUsage: (body) => run(appStore.dispatch(regionalApi.endpoints.logUsage.initiate({ ...body, organization_id: body.organization_id ?? "" }))),
    findTranscriptions: async (query) => {
      const request = appStore.dispatch(regionalApi.endpoints.listTranscriptions.initiate(query as ListTranscriptionsArgs, { forceRefetch: true, subscribe: false }));
      return (await request.unwrap()).transcriptions;
    },
    uploadToBucket,
    triggerAsyncTranscription,
    openAudioFile: async () => (await openDialog({ title: "Choose an audio file", multiple: false, filters: [{ name: "Audio", extensions: AUDIO_FILE_EXTENSIONS }] }))?.[0] ?? null,
    notifyError,
    now: () => Date.now(),
    randomId: () => crypto.randomUUID().toLowerCase(),
  };
}
