// The detail page's file actions that need no screen: saving the kept recording elsewhere, and
// sending it for a new server-side transcription.
import { save } from "../../platform/dialog";
import { invokeCommand, IpcCommand } from "../../platform/ipc";
import type { SttConfig } from "../../services/stt/types";
import { sanitizeFileName } from "../../services/transcriptions/exportTranscript";
import { triggerAsyncTranscription, uploadToBucket } from "../../services/recording/upload";

export type AudioDownload = { savedTo: string } | "cancelled" | "missing";

/** Copies the kept recording to a path the user picks; rejects when the copy fails. */
export async function downloadRecording(id: string, name: string | null | undefined): Promise<AudioDownload> {
  const path = await invokeCommand<string | null>(IpcCommand.GET_RECORDING, { id });
  if (!path) return "missing";
  const dot = path.lastIndexOf(".");
  const extension = dot >= 0 ? path.slice(dot + 1) : "wav";
  const destPath = await save({ defaultPath: `${sanitizeFileName(name || id)}.${extension}`, filters: [{ name: "Audio", extensions: [extension] }] });
  if (!destPath) return "cancelled";
  await invokeCommand(IpcCommand.COPY_RECORDING, { id, destPath });
  return { savedTo: destPath };
}

/** Uploads the kept recording again and starts a new transcription with the parameters. */
export async function retryTranscription(id: string, parameters: SttConfig): Promise<"started" | "missing"> {
  const path = await invokeCommand<string | null>(IpcCommand.GET_RECORDING, { id });
  if (!path) return "missing";
  const objectKey = await uploadToBucket({ fileUri: path, id, onProgress: () => {} });
  await triggerAsyncTranscription({ id, objectKey, parameters, uploadMode: "redoUploadAsync" });
  return "started";
}
