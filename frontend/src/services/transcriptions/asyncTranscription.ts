// Server-side transcription of a kept recording: the headers of direct back-end calls, the
// upload of the file to storage, the trigger, and the long-poll wait for the result.
import { useCallback, useEffect, useRef } from "react";
import { Channel } from "../../platform/bridge";
import { fetch as nativeFetch } from "../../platform/http";
import { invokeCommand, IpcCommand } from "../../platform/ipc";
import { getAppVersion } from "../../utils/appVersion";
import { getPlatformName } from "../../utils/platformName";
import { useWaitForAsyncTranscriptionCompletedMutation } from "../api/regionalApi";
import { getAuthorizationHeader } from "../auth/tokens";

/** Headers of the calls made outside the request layer, with a token read (and refreshed) now. */
export async function directCallHeaders(): Promise<Record<string, string>> {
  return {
    ...(await getAuthorizationHeader()),
    "X-App-Version": getAppVersion() ?? "",
    "X-OS": await getPlatformName().catch(() => ""),
  };
}

const transcriptionUrl = (base: string, id: string, suffix: string) => `${base}/api/v1/transcriptions/${encodeURIComponent(id)}/${suffix}`;

/** Uploads the file to the presigned storage address; resolves the object key. */
export async function uploadToBucket({ baseUrl, fileUri, id, onProgress }: { baseUrl: string; fileUri: string; id: string; onProgress?: (sent: number, total: number) => void }): Promise<string> {
  const answer = await nativeFetch(transcriptionUrl(baseUrl, id, "presigned-upload"), { headers: await directCallHeaders() });
  if (!answer.ok) throw new Error(`Failed to get presigned URL: ${answer.status}`);
  const { url, fields, object_key: objectKey } = (await answer.json()) as { url: string; fields?: Record<string, string>; object_key: string };
  const progress = new Channel<{ progressTotal: number; total: number }>((m) => onProgress?.(m.progressTotal, m.total));
  try {
    await invokeCommand(IpcCommand.UPLOAD_MULTIPART, { url, filePath: fileUri, fileFieldName: "file", headers: {}, formData: fields ?? null, method: "POST", onProgress: progress as Channel });
  } catch (error) {
    throw new Error(`Bucket upload failed: ${String(error)}`);
  } finally {
    progress.close();
  }
  return objectKey;
}

export async function triggerAsyncTranscription({
  baseUrl,
  id,
  objectKey,
  durationMs = 0,
  parameters = {},
  uploadMode = "uploadAsync",
}: {
  baseUrl: string;
  id: string;
  objectKey: string;
  durationMs?: number;
  parameters?: Record<string, unknown>;
  uploadMode?: "uploadAsync" | "redoUploadAsync";
}): Promise<void> {
  const segment = uploadMode === "redoUploadAsync" ? "redo-async-transcription-bucket" : "async-transcription-bucket";
  const answer = await nativeFetch(transcriptionUrl(baseUrl, id, segment), {
    method: "POST",
    headers: { ...(await directCallHeaders()), "Content-Type": "application/json" },
    body: JSON.stringify({ object_key: objectKey, params: parameters, duration_ms: durationMs }),
  });
  if (!answer.ok) throw new Error(`Failed to trigger ${segment}: ${answer.status} - ${await answer.text()}`);
}

export const WAIT_RETRY_MS = 5000;

/**
 * wait({id}) long-polls until the server finished the record's transcription: a 408 (the poll
 * timed out) asks again after 5000 ms; success calls onComplete, any other error onError.
 * Unmounting the holder ends every loop before its next request.
 */
export function useWaitForAsyncCompleted({ onComplete, onError }: { onComplete: (id: string) => void; onError: (error: unknown) => void }): { wait: (args: { id: string }) => Promise<void> } {
  const [poll] = useWaitForAsyncTranscriptionCompletedMutation();
  const mounted = useRef(true);
  const callbacks = useRef({ onComplete, onError });
  callbacks.current = { onComplete, onError };
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const wait = useCallback(
    async ({ id }: { id: string }) => {
      if (!id) return;
      while (mounted.current) {
        console.log("[useWaitForAsyncCompleted] Waiting for async transcription to complete...", id);
        const result = await poll(id);
        const error = "error" in result ? result.error : undefined;
        console.log("[useWaitForAsyncCompleted] wait for async transcription status", error);
        if (!mounted.current) return;
        if (!error) {
          callbacks.current.onComplete(id);
          return;
        }
        if ((error as { status?: unknown }).status !== 408) {
          callbacks.current.onError(error);
          return;
        }
        await new Promise((resolve) => setTimeout(resolve, WAIT_RETRY_MS));
      }
    },
    [poll],
  );
  return { wait };
}
