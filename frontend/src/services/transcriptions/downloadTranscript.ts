// Downloading a transcript: ask the back end for the file, ask the user where to keep it, write
// it. Outcome {savedTo: the file's path}, "cancelled" (the save dialog was closed), "signed-out"
// (no session: the request is never sent without a token) or a thrown error.
import { save } from "../../platform/dialog";
import { fetch as nativeFetch } from "../../platform/http";
import { invokeCommand, IpcCommand } from "../../platform/ipc";
import { getAppVersion } from "../../utils/appVersion";
import { getPlatformName } from "../../utils/platformName";
import { getValidAccessToken } from "../auth/tokens";
import { EXPORT_FILTERS, requestTranscriptExport, sanitizeFileName, type ExportFormat, type ExportRequestBody } from "./exportTranscript";

export type DownloadOutcome = { savedTo: string } | "cancelled" | "signed-out";

export async function downloadTranscript({
  baseUrl,
  transcriptionId,
  body,
}: {
  baseUrl: string;
  transcriptionId: string;
  body: ExportRequestBody;
}): Promise<DownloadOutcome> {
  const accessToken = await getValidAccessToken();
  if (!accessToken) return "signed-out";
  const bytes = await requestTranscriptExport({
    baseUrl,
    transcriptionId,
    body,
    accessToken,
    appVersion: getAppVersion() ?? "",
    platform: await getPlatformName().catch(() => ""),
    fetch: nativeFetch,
  });
  const format: ExportFormat = body.format;
  const path = await save({ defaultPath: `${sanitizeFileName(body.filename)}.${format}`, filters: [EXPORT_FILTERS[format]] });
  if (!path) return "cancelled";
  await invokeCommand(IpcCommand.WRITE_FILE, { path, contents: Array.from(bytes) });
  return { savedTo: path };
}
