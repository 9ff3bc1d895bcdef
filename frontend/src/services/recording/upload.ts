// The upload road of a transcription's audio: a presigned storage address from the back end, the
// native multipart upload with progress, and the trigger of the back end's final transcription.
import { Channel } from "../../platform/bridge";
import { fetch as nativeFetch } from "../../platform/http";
import { IpcCommand, invokeCommand } from "../../platform/ipc";
import { directCallHeaders, regionBaseUrl } from "../api/directCallHeaders";
import type { SttConfig } from "../stt/types";
import { JSON_REQUEST_TIMEOUT_MS } from "./deadline";

/** Cancels a small JSON request (natively too) that has not answered in JSON_REQUEST_TIMEOUT_MS. */
const jsonDeadline = () => AbortSignal.timeout(JSON_REQUEST_TIMEOUT_MS);

export interface UploadProgress {
  progress: number;
  progressTotal: number;
  total: number;
  transferSpeed: number;
}

interface PresignedUpload {
  url: string;
  fields?: Record<string, string>;
  object_key: string;
}

const transcriptionPath = (id: string, rest: string) => `${regionBaseUrl()}/api/v1/transcriptions/${encodeURIComponent(id)}/${rest}`;

/** Sends a file as one multipart form POST through the native side; resolves the answer's body. */
export async function uploadMultipartFile(url: string, filePath: string, onProgress: (progress: UploadProgress) => void, fields?: Record<string, string>): Promise<string> {
  const channel = new Channel<UploadProgress>(onProgress);
  try {
    return await invokeCommand<string>(IpcCommand.UPLOAD_MULTIPART, {
      url,
      filePath,
      fileFieldName: "file",
      headers: {},
      formData: fields ? { ...fields } : null,
      method: "POST",
      onProgress: channel as Channel,
    });
  } finally {
    channel.close();
  }
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** Uploads the file to the transcription's presigned storage address; resolves the object key. */
export async function uploadToBucket({ fileUri, id, onProgress }: { fileUri: string; id: string; onProgress: (sent: number, total: number) => void }): Promise<string> {
  const response = await nativeFetch(transcriptionPath(id, "presigned-upload"), { method: "GET", headers: await directCallHeaders(), signal: jsonDeadline() });
  if (!response.ok) throw new Error(`Failed to get presigned URL: ${response.status}`);
  const presigned = (await response.json()) as PresignedUpload;
  try {
    await uploadMultipartFile(presigned.url, fileUri, (p) => onProgress(p.progressTotal, p.total), presigned.fields);
  } catch (error) {
    throw new Error(`Bucket upload failed: ${errorText(error)}`);
  }
  return presigned.object_key;
}

export type UploadMode = "uploadAsync" | "redoUploadAsync";

/** Asks the back end to transcribe the uploaded object. */
export async function triggerAsyncTranscription({
  id,
  objectKey,
  durationMs = 0,
  parameters = {},
  uploadMode = "uploadAsync",
}: {
  id: string;
  objectKey: string;
  durationMs?: number;
  parameters?: SttConfig | Record<string, never>;
  uploadMode?: UploadMode;
}): Promise<void> {
  const segment = uploadMode === "redoUploadAsync" ? "redo-async-transcription-bucket" : "async-transcription-bucket";
  const response = await nativeFetch(transcriptionPath(id, segment), {
    method: "POST",
    headers: { ...(await directCallHeaders()), "Content-Type": "application/json" },
    body: JSON.stringify({ object_key: objectKey, params: parameters, duration_ms: durationMs }),
    signal: jsonDeadline(),
  });
  if (!response.ok) throw new Error(`Failed to trigger ${segment}: ${response.status} - ${await response.text()}`);
}
