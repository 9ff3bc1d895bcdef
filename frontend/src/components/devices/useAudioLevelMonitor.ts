// Meters the active input device while a component using it is shown.
import { useEffect } from "react";
import { IpcCommand, invokeCommand } from "../../platform/ipc";

export function useAudioLevelMonitor(deviceId: string | null | undefined): void {
  useEffect(() => {
    if (!deviceId) return;
    let left = false;
    invokeCommand(IpcCommand.START_AUDIO_LEVEL_MONITOR, { deviceId }).catch((error: unknown) => {
      if (!left) console.error("Failed to start audio level monitor:", error);
    });
    return () => {
      left = true;
      invokeCommand(IpcCommand.STOP_AUDIO_LEVEL_MONITOR).catch(() => {});
    };
  }, [deviceId]);
}
