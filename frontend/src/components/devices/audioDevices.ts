// Input devices as the native device watch reports them, and the choice of the active one.
import { IpcCommand, invokeCommand } from "../../platform/ipc";

export interface AudioDevice {
  deviceId: string;
  label: string;
  isDefault: boolean;
}

/** The "System Default" pseudo-device: whatever input the system uses. */
export const SYSTEM_DEFAULT_DEVICE: AudioDevice = { deviceId: "default", label: "System Default", isDefault: false };

export async function getAudioDevices(): Promise<AudioDevice[]> {
  try {
    const devices = await invokeCommand<AudioDevice[], typeof IpcCommand.GET_AUDIO_DEVICES>(IpcCommand.GET_AUDIO_DEVICES);
    const list = Array.isArray(devices) ? devices : [];
    console.info(`Found ${list.length} audio devices`);
    return list;
  } catch (error) {
    console.error("Failed to enumerate audio devices", error);
    return [];
  }
}

const defaultOrFirst = (devices: readonly AudioDevice[]) => devices.find((d) => d.isDefault) ?? devices[0] ?? null;

/** The stored choice when present, else the system's default input, else the first device. */
export function resolveActiveDevice(devices: readonly AudioDevice[], selectedAudioInput: string | null | undefined): AudioDevice | null {
  if (!selectedAudioInput || selectedAudioInput === "default") return defaultOrFirst(devices);
  return devices.find((d) => d.deviceId === selectedAudioInput) ?? defaultOrFirst(devices);
}
