// An audio file the user picks with the upload button becomes a transcription record: it is
// checked first (a file without decodable audio is refused, naming it, before anything is made),
// then the record is created, the file copied into the recordings folder under the record's id
// and uploaded through the save road. Runs on the page's event loop; the controller's `busy`
// keeps it to one upload at a time and never beside a session.
import type { DesktopAppSettings } from "../settings/desktopAppSettings";
import type { SttConfig } from "../stt/types";
import { AnalyticsEvent } from "../telemetry/analytics";
import { withDeadline } from "./deadline";
import type { RecordingDeps, UploadFileArgs } from "./LiveSessionController";
import { Messages } from "./messages";
import { extensionOf, fileName, uploadName } from "./names";
import { recordPath, type SessionType } from "./types";

export interface PickedFileHost {
  deps: RecordingDeps;
  /** A session or an upload runs: nothing is picked. */
  busy(): boolean;
  /** Marks the upload button busy while the file is checked and its record made. */
  setPreparing(on: boolean): void;
  speechConfig(settings: DesktopAppSettings | null): SttConfig;
  uploadFile(args: UploadFileArgs): Promise<void>;
}

const iso = (ms: number) => new Date(ms).toISOString();

export async function uploadPickedFile(host: PickedFileHost, type: SessionType, projectId?: string | null): Promise<void> {
  const { deps } = host;
  if (host.busy()) return;
  const picked = await deps.openAudioFile().catch((error) => {
    console.error("Error opening the file dialog:", error);
    return null;
  });
  if (!picked) return;
  if (host.busy()) return;
  host.setPreparing(true);
  let id: string | undefined;
  try {
    // A file without decodable audio is refused before anything is made of it.
    let durationMs: number | null = null;
    try {
      durationMs = Math.round(await deps.invoke<number>("get_audio_duration", { filePath: picked }));
    } catch (error) {
      console.error("Error getting audio duration:", error);
    }
    if (!durationMs || !Number.isFinite(durationMs) || durationMs <= 0) {
      deps.notifyError(Messages.unreadableFile(fileName(picked)));
      return;
    }
    const organizationId = await deps.storedOrganizationId();
    const settings = await deps.loadSettings().catch(() => null);
    const parameters = host.speechConfig(settings);
    const now = deps.now();
    try {
      id = (
        await withDeadline("The save request", () =>
          deps.saveTranscription({
            organization_id: organizationId ?? "",
            ...(projectId ? { project_id: projectId } : {}),
            name: uploadName(picked, new Date(now)),
            tokens: [],
            parameters,
            transcription_started_at: iso(now),
            transcription_finished_at: iso(now),
            transcription_type: type,
            duration_ms: durationMs,
            session_id: null,
          }),
        )
      ).transcription?.id;
    } catch (error) {
      deps.notifyError(Messages.createRecordFailed);
      throw error;
    }
    if (!id) {
      deps.notifyError(Messages.createRecordFailed);
      throw new Error("The save answer carries no record id");
    }
    await deps.invoke("upload_recording", { filePath: picked, id });
    const copy = await deps.invoke<string | null>("get_recording", { id });
    if (!copy) {
      deps.notifyError(Messages.saveLocallyFailed);
      throw new Error(`No local copy of ${extensionOf(picked) || "the file"}`);
    }
    deps.track(AnalyticsEvent.UPLOAD_FILE_START, { durationMs, type });
    const recordId = id;
    await host.uploadFile({
      filePath: copy,
      transcriptionId: recordId,
      source: "upload-button",
      transcriptionType: type,
      durationMs,
      onComplete: async () => {
        deps.track(AnalyticsEvent.UPLOAD_FILE, { durationMs, type });
        try {
          await deps.logUsage({ usage_type: type, duration_ms: durationMs, session_id: "session", organization_id: organizationId });
        } catch (error) {
          console.error("Error logging usage:", error);
        }
        void deps.reportUserActive({ activationSource: type, mode: "saved", saved: true, durationMs, action: "upload", sessionId: recordId });
        deps.navigate(recordPath(type, recordId), { replace: true });
      },
      onError: (message) => {
        deps.notifyError(Messages.uploadFileFailed);
        console.error("Upload error:", message);
      },
    });
  } catch (error) {
    console.error("Error uploading file:", error);
    deps.notifyError(Messages.unexpected);
    if (id) {
      await deps.invoke("delete_recording", { id }).catch(() => undefined);
      await deps.deleteTranscription(id).catch(() => undefined);
    }
  } finally {
    host.setPreparing(false);
  }
}
