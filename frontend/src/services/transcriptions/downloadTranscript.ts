// Downloading a transcript: ask the back end for the file, ask the user where to keep it, write
// it. Outcome {savedTo: the file's path}, "cancelled" (the save dialog was closed), "signed-out"
// (the back end answered 401, and the session has been ended where every rejected answer ends it)
// or a thrown error for any other failure, a missing or unrefreshable token included: those keep
// the session.
import type { Dispatch, UnknownAction } from "@reduxjs/toolkit";
import { save } from "../../platform/dialog";
import { fetch as nativeFetch } from "../../platform/http";
import { invokeCommand, IpcCommand } from "../../platform/ipc";
import { getAppVersion } from "../../utils/appVersion";
import { getPlatformName } from "../../utils/platformName";
import { reportRejectedAnswer } from "../auth/sessionEnd";
import { getValidAccessToken } from "../auth/tokens";
import { EXPORT_FILTERS, ExportFailedError, requestTranscriptExport, sanitizeFileName, type ExportFormat, type ExportRequestBody } from "./exportTranscript";

export type DownloadOutcome = { savedTo: string } | "cancelled" | "signed-out";

export async function downloadTranscript({
  baseUrl,
  transcriptionId,
  body,
  dispatch,
}: {
  baseUrl: string;
  transcriptionId: string;
  body: ExportRequestBody;
  /** The window's store, whose session a 401 answer ends. */
  dispatch: Dispatch<UnknownAction>;
}): Promise<DownloadOutcome> {
  const accessToken = await getValidAccessToken();
  if (!accessToken) throw new Error("No access token for the download");
  let bytes: Uint8Array;
  try {
    bytes = await requestTranscriptExport({
      baseUrl,
      transcriptionId,
      body,
      accessToken,
      appVersion: getAppVersion() ?? "",
      platform: await getPlatformName().catch(() => ""),
      fetch: nativeFetch,
    });
  } catch (error) {
    if (error instanceof ExportFailedError && (await reportRejectedAnswer(error.status, dispatch))) return "signed-out";
    throw error;
  }
  const format: ExportFormat = body.format;
  const path = await save({ defaultPath: `${sanitizeFileName(body.filename)}.${format}`, filters: [EXPORT_FILTERS[format]] });
  if (!path) return "cancelled";
  await invokeCommand(IpcCommand.WRITE_FILE, { path, contents: Array.from(bytes) });
  return { savedTo: path };
}
