// Holds the window's live recording session above the router: the engine, its "stream_audio"
// listener, the network state, recovery at mount and the dialogs for interrupted uploads.
import { useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from "react";
import { useAppSelector } from "../../app/hooks";
import { IpcEvent } from "../../platform/ipc";
import { listen, listenBytes } from "../../platform/event";
import { LiveSessionController, type RecordingDeps } from "../../services/recording/LiveSessionController";
import { LiveTranscriptContext, RecordingContext, type RecordingValue } from "../../services/recording/RecordingContext";
import { pageRecordingDeps } from "../../services/recording/pageDependencies";
import { ForeignLeftoverDialog } from "./ForeignLeftoverDialog";
import { PendingUploadDialog } from "./PendingUploadDialog";

export function RecordingProvider({ children, deps }: { children: ReactNode; deps?: () => RecordingDeps }) {
  const [controller] = useState(() => new LiveSessionController((deps ?? pageRecordingDeps)()));
  const snapshot = useSyncExternalStore(controller.subscribe, () => controller.session);
  const isOnline = useAppSelector((s) => s.network.isOnline);

  useEffect(() => {
    let unlisten: (() => void) | undefined;
    let gone = false;
    void listenBytes(IpcEvent.STREAM_AUDIO, (event) => controller.handleAudio(event.payload)).then(
      (off) => (gone ? off() : (unlisten = off)),
      (error) => console.error("[Recorder]: Failed to listen to stream_audio:", error),
    );
    let unlistenError: (() => void) | undefined;
    void listen(IpcEvent.RECORDING_ERROR, (event) => void controller.handleRecordingError(event.payload)).then(
      (off) => (gone ? off() : (unlistenError = off)),
      (error) => console.error("[Recorder]: Failed to listen to recording_error:", error),
    );
    void controller.recover();
    return () => {
      gone = true;
      unlisten?.();
      unlistenError?.();
      controller.dispose();
    };
  }, [controller]);

  useEffect(() => controller.setOnline(isOnline), [controller, isOnline]);

  const value = useMemo<RecordingValue>(() => {
    const { pendingUpload: _pending, pendingUploadMissing: _missing, foreignLeftover: _foreign, ...rest } = snapshot;
    return {
      ...rest,
      isRecording: snapshot.recorderState !== "stopped",
      isPaused: snapshot.recorderState === "paused",
      start: (type) => controller.start(type),
      pause: () => controller.pause(),
      resume: () => controller.resume(),
      stop: (discard) => controller.stop(discard),
      setTranslationConfig: controller.setTranslationConfig,
      setSessionContext: controller.setSessionContext,
      setSelectedProjectId: controller.setSelectedProjectId,
      setIsUploading: controller.setIsUploading,
      uploadFile: (args) => controller.uploadFile(args),
      uploadPickedFile: (type, projectId) => controller.uploadPickedFile(type, projectId),
    };
  }, [controller, snapshot]);

  return (
    <RecordingContext.Provider value={value}>
      <TranscriptSource controller={controller}>{children}</TranscriptSource>
      <PendingUploadDialog opened={snapshot.pendingUpload !== null} fileMissing={snapshot.pendingUploadMissing} onResume={() => controller.resumePendingUpload()} onDiscard={() => controller.discardPendingUpload()} />
      <ForeignLeftoverDialog leftover={snapshot.foreignLeftover} onDiscard={() => controller.discardForeignLeftover()} onLater={() => controller.postponeForeignLeftover()} />
    </RecordingContext.Provider>
  );
}

// Follows the transcript on its own, so a token message draws again only what shows the tokens.
function TranscriptSource({ controller, children }: { controller: LiveSessionController; children: ReactNode }) {
  const transcript = useSyncExternalStore(controller.subscribe, () => controller.transcript);
  return <LiveTranscriptContext.Provider value={transcript}>{children}</LiveTranscriptContext.Provider>;
}
