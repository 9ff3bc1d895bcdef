// The updater facility: the update feed, download with signature check, installation.
import { Channel, invoke } from "./bridge";

export type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

export interface Update {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void>;
}

interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
}

/** The available update, or null when the running version is the latest. */
export async function check(): Promise<Update | null> {
  const meta = await invoke<UpdateMetadata | null>("plugin:updater|check");
  if (!meta) return null;
  return {
    ...meta,
    async downloadAndInstall(onEvent) {
      const channel = new Channel<DownloadEvent>((event) => onEvent?.(event));
      try {
        await invoke<null>("plugin:updater|download_and_install", { rid: meta.rid, onEvent: channel });
      } finally {
        channel.close();
      }
    },
  };
}
