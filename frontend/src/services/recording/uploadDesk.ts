// The window's uploads beside the live session: the one save road that runs at a time (a
// recording's, a picked file's, one resumed from the pending-upload dialog), the upload counters
// the buttons show, and what was found at start and is offered to the user (an unfinished upload,
// or a session or upload another account left behind). The session machine
// (./LiveSessionController) hands its saved recordings here; everything runs on the page's event
// loop.
import type { DesktopAppSettings } from "../settings/desktopAppSettings";
import type { SttConfig } from "../stt/types";
import type { RecordingDeps, RecordingSnapshot, UploadFileArgs } from "./LiveSessionController";
import { Messages } from "./messages";
import { uploadPickedFile } from "./pickedFile";
import { roadFileExists, type SaveOutcome, type SaveRoad } from "./saveRoad";
import { pagePath, recordPath, type PendingUpload, type SessionType, type UploadSource } from "./types";

/** What the desk needs of the session machine that holds it. */
export interface UploadDeskHost {
  deps: RecordingDeps;
  road: SaveRoad;
  snapshot(): RecordingSnapshot;
  set(patch: Partial<RecordingSnapshot>): void;
  /** The account and organization uploads are made for now (the session's, else the last upload's). */
  identity(): { userId: string | null; organizationId: string | null };
  /** A resumed upload's account and organization become the window's. */
  adoptIdentity(userId: string | null, organizationId: string | null): void;
  speechConfig(type: SessionType, settings: DesktopAppSettings | null): SttConfig;
  /** Clears the transcript journal (of a session another account left). */
  clearJournal(): Promise<void>;
}

const errorMessage = (error: unknown) => (error instanceof Error ? error.message : typeof error === "string" ? error : "");

export class UploadDesk {
  readonly #host: UploadDeskHost;
  /** The running upload's token: only its owner moves or clears the upload counters. */
  #uploadOwner: object | null = null;
  /** An earlier interrupted upload found beside a recovered session: offered once that session ends. */
  #deferredUpload: PendingUpload | null = null;

  constructor(host: UploadDeskHost) {
    this.#host = host;
  }

  get #deps(): RecordingDeps {
    return this.#host.deps;
  }

  #snapshot(): RecordingSnapshot {
    return this.#host.snapshot();
  }

  #set(patch: Partial<RecordingSnapshot>): void {
    this.#host.set(patch);
  }

  /** Runs a save road as the one upload of the window; never throws. */
  async runRoad(road: PendingUpload, source: UploadSource): Promise<SaveOutcome> {
    const owner = {};
    const mine = () => this.#uploadOwner === owner;
    this.#uploadOwner = owner;
    try {
      return await this.#host.road.run(road, {
        onUploading: () => mine() && this.#set({ isUploading: true, uploadSource: source, uploadProgress: 0, uploadTotal: 0 }),
        onProgress: (sent, total) => mine() && this.#set({ uploadProgress: sent, uploadTotal: total }),
      });
    } finally {
      // Only the upload that set the counters clears them.
      if (mine()) {
        this.#uploadOwner = null;
        this.#set({ isUploading: false, uploadSource: null, uploadProgress: 0, uploadTotal: 0 });
      }
    }
  }

  /** Keeps an upload found beside a recovered session, to offer once that session ends. */
  defer(upload: PendingUpload): void {
    this.#deferredUpload = upload;
  }

  async offerDeferred(): Promise<void> {
    const deferred = this.#deferredUpload;
    if (!deferred) return;
    this.#deferredUpload = null;
    await this.#deps.file.restoreUpload(deferred).catch(() => false);
    await this.offer(deferred, this.#host.identity().userId);
  }

  /** Uploads a file of the recordings folder and starts its final transcription; never throws. */
  async uploadFile(args: UploadFileArgs): Promise<void> {
    const identity = this.#host.identity();
    const road: PendingUpload = {
      step: "uploading",
      transcriptionId: args.transcriptionId,
      filePath: args.filePath,
      source: args.source,
      transcriptionType: args.transcriptionType,
      durationMs: args.durationMs,
      parameters: args.parameters,
      sessionId: args.sessionId,
      userId: identity.userId ?? (await this.#deps.userId().catch(() => null)),
      organizationId: identity.organizationId ?? this.#deps.selectedOrganizationId(),
    };
    await this.#deps.file.writeUpload(road).catch((error) => console.error("[Recorder]: Failed to store the pending upload", error));
    const outcome = await this.runRoad(road, args.source);
    if (outcome.kind === "done") void args.onComplete?.();
    else if (outcome.kind === "uploadFailed") void args.onError?.(errorMessage(outcome.error) || "Upload failed");
    else void args.onError?.(outcome.kind === "fileMissing" ? Messages.fileMissing : "Upload failed");
  }

  /** Opens the file dialog and uploads the picked audio file as a new record (./pickedFile). */
  uploadPickedFile(type: SessionType, projectId?: string | null): Promise<void> {
    return uploadPickedFile(
      {
        deps: this.#deps,
        busy: () => this.#snapshot().recorderState !== "stopped" || this.#snapshot().isUploading,
        setPreparing: (on) => {
          // The upload itself owns the counters once it runs; preparation only marks the button busy.
          if (on) this.#set({ isUploading: true, uploadSource: "upload-button", uploadProgress: 0, uploadTotal: 0 });
          else if (!this.#uploadOwner) this.#set({ isUploading: false, uploadSource: null, uploadProgress: 0, uploadTotal: 0 });
        },
        speechConfig: (settings) => this.#host.speechConfig(type, settings),
        uploadFile: (args) => this.uploadFile(args),
      },
      type,
      projectId,
    );
  }

  // ---- the pending-upload dialog ------------------------------------------------------------

  async resumePendingUpload(): Promise<void> {
    const pending = this.#snapshot().pendingUpload;
    if (!pending || this.#snapshot().pendingUploadMissing) return;
    if (this.#snapshot().recorderState !== "stopped" || this.#snapshot().isUploading) return;
    this.#set({ pendingUpload: null });
    const type = pending.transcriptionType;
    this.#deps.navigate(pagePath(type), { replace: true });
    const identity = this.#host.identity();
    this.#host.adoptIdentity(pending.userId ?? identity.userId, pending.organizationId ?? identity.organizationId);
    const outcome = await this.runRoad(pending, pending.source);
    switch (outcome.kind) {
      case "done":
        this.#deps.navigate(recordPath(type, outcome.id), { replace: true });
        return;
      case "notSaved":
        // The road stays stored at "creating": offered again at the next start.
        console.error("[Recorder]: Upload recovery failed:", errorMessage(outcome.error));
        this.#deps.notifyError(outcome.timedOut ? Messages.saveTimedOut : Messages.saveFailed);
        return;
      case "uploadFailed":
        console.error("[Recorder]: Upload recovery failed:", errorMessage(outcome.error));
        this.#deps.notifyError(outcome.timedOut ? Messages.uploadTimedOut : Messages.uploadRecordingFailed);
        return;
      case "fileMissing":
        console.error("[Recorder]: Upload recovery failed:", "the recording is gone");
        this.#deps.notifyError(Messages.fileMissing);
        return;
    }
  }

  async discardPendingUpload(): Promise<void> {
    const pending = this.#snapshot().pendingUpload;
    if (!pending) return;
    await this.#deps.file.removeUpload(pending.transcriptionId ?? null);
    if (pending.transcriptionId) {
      await this.#deps.deleteTranscription(pending.transcriptionId).catch((error) => console.error("[Recorder]: Failed to delete the transcription:", error));
      await this.#deps.invoke("delete_recording", { id: pending.transcriptionId }).catch(() => undefined);
    }
    if (pending.sessionId) await this.#deps.invoke("delete_recording", { id: pending.sessionId }).catch(() => undefined);
    this.#set({ pendingUpload: null, pendingUploadMissing: false });
  }

  /** Removes a session or upload another account left behind, with its local audio. */
  async discardForeignLeftover(): Promise<void> {
    const leftover = this.#snapshot().foreignLeftover;
    if (!leftover) return;
    if (leftover.kind === "session" && leftover.record) {
      // The native side deletes a session's segment files when it discards that session.
      try {
        await this.#deps.invoke("start_recording", { sessionId: leftover.record.sessionId, recordSystemAudio: false, disableMicInput: false });
        await this.#deps.invoke("stop_recording", { discard: true });
      } catch (error) {
        console.error("[Recorder]: Failed to delete the other account's recording:", error);
      }
      await this.#deps.file.removeRecord(leftover.record.sessionId);
      await this.#host.clearJournal().catch((error) => console.error("[Recorder]: Failed to clear the transcript journal", error));
    } else if (leftover.upload) {
      await this.#deps.file.removeUpload(leftover.upload.transcriptionId ?? null);
      const localId = leftover.upload.transcriptionId ?? leftover.upload.sessionId;
      if (localId) await this.#deps.invoke("delete_recording", { id: localId }).catch(() => undefined);
    }
    this.#set({ foreignLeftover: null });
    // A leftover session may have hidden this account's own pending upload.
    const { upload } = await this.#deps.file.read().catch(() => ({ upload: null }));
    if (upload && !this.#snapshot().pendingUpload) await this.offer(upload, await this.#deps.userId().catch(() => null));
  }

  /** Leaves the other account's leftover in place for now (it is offered again at the next start). */
  postponeForeignLeftover(): void {
    this.#set({ foreignLeftover: null });
  }

  /** Offers a stored upload in the dialog: for discarding only when another account's or its file is gone. */
  async offer(upload: PendingUpload, userId: string | null): Promise<void> {
    if (upload.userId && userId && upload.userId !== userId) {
      this.#set({ foreignLeftover: { kind: "upload", upload } });
      return;
    }
    // An upload whose file is gone can only be discarded; resuming it would fail at every start.
    const missing = !(await roadFileExists(this.#deps as never, upload));
    this.#set({ pendingUpload: upload, pendingUploadMissing: missing });
  }
}
