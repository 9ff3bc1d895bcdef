// The microphone picker's list and its first highlighted card.
import type { AudioDevice } from "../../components/devices/audioDevices";

/** The system default input first, the others in the order the sound server gave them. */
export function pickerOrder(devices: readonly AudioDevice[]): AudioDevice[] {
  return [...devices.filter((d) => d.isDefault), ...devices.filter((d) => !d.isDefault)];
}

/**
 * The card shown as chosen when the picker opens: the stored device while it is connected,
 * otherwise the system default. Opening only shows this; nothing is stored until a card is
 * clicked, so a user who merely looks keeps following the system's default input.
 */
export function initialChoice(devices: readonly AudioDevice[], selectedAudioInput: string | null | undefined): string | null {
  if (selectedAudioInput && selectedAudioInput !== "default" && devices.some((d) => d.deviceId === selectedAudioInput)) return selectedAudioInput;
  return devices.find((d) => d.isDefault)?.deviceId ?? null;
}
