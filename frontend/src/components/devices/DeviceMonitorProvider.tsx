// Keeps the list of input devices and the active one in step with the native device watch and
// the stored choice (`selectedAudioInput`). One provider around the main application, one in
// the onboarding.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { notifyDefaultMicChanged, notifyNewMic } from "../notifications";
import { emit, listen } from "../../platform/event";
import { IpcCommand, IpcEvent, invokeCommand } from "../../platform/ipc";
import { loadDesktopAppSettings, saveDesktopAppSettings } from "../../services/settings/desktopAppSettings";
import { getAudioDevices, resolveActiveDevice, SYSTEM_DEFAULT_DEVICE, type AudioDevice } from "./audioDevices";

export interface DeviceMonitor {
  activeDevice: AudioDevice | null;
  switchToDevice: (device: AudioDevice | null) => Promise<void>;
  availableAudioDevices: AudioDevice[];
}

const DeviceMonitorContext = createContext<DeviceMonitor | null>(null);

export function useDeviceMonitor(): DeviceMonitor {
  const monitor = useContext(DeviceMonitorContext);
  if (!monitor) throw new Error("useDeviceMonitor must be used within a DeviceMonitorProvider");
  return monitor;
}

/** The active device's label, or null outside a provider or without a device. */
export function useActiveDeviceLabel(): string | null {
  return useContext(DeviceMonitorContext)?.activeDevice?.label ?? null;
}

async function selectedInput(): Promise<string | null> {
  return (await loadDesktopAppSettings())?.selectedAudioInput ?? null;
}

export function DeviceMonitorProvider({ children }: { children: ReactNode }) {
  const [availableAudioDevices, setDevices] = useState<AudioDevice[]>([]);
  const [activeDevice, setActiveState] = useState<AudioDevice | null>(null);
  // Event handlers read this copy, so a burst of events sees each switch at once.
  const active = useRef<AudioDevice | null>(null);
  const setActive = (device: AudioDevice | null) => {
    active.current = device;
    setActiveState(device);
  };

  const switchToDevice = useCallback(async (device: AudioDevice | null) => {
    const chosen = device ?? SYSTEM_DEFAULT_DEVICE;
    const before = active.current;
    // Active before anything is told: the change event this causes (sent by this page and again by
    // the native side once it switched) then finds the device already active and saves nothing,
    // so one switch writes and pushes the settings once.
    setActive(chosen);
    try {
      await saveDesktopAppSettings({ selectedAudioInput: chosen.deviceId });
      await emit(IpcEvent.AUDIO_DEVICE_CHANGED, chosen.deviceId);
      await invokeCommand(IpcCommand.SET_AUDIO_DEVICE, { deviceId: chosen.deviceId });
    } catch (error) {
      console.error("Failed to switch audio device", error);
      if (active.current === chosen) setActive(before);
    }
  }, []);

  useEffect(() => {
    let live = true;
    const refresh = async () => {
      const devices = await getAudioDevices();
      if (!live) return devices;
      setDevices(devices);
      setActive(resolveActiveDevice(devices, await selectedInput()));
      return devices;
    };

    (async () => {
      const devices = await getAudioDevices();
      const stored = await selectedInput();
      if (!live) return;
      setDevices(devices);
      const chosen = resolveActiveDevice(devices, stored);
      setActive(chosen);
      await invokeCommand(IpcCommand.SET_AUDIO_DEVICE, { deviceId: chosen?.deviceId ?? "default" }).catch((error: unknown) => console.error("Failed to set audio device", error));
      // From now on the choice is a concrete device.
      if (chosen && (!stored || stored === "default")) await saveDesktopAppSettings({ selectedAudioInput: chosen.deviceId });
    })();

    const switchById = async (id: string) => {
      const devices = await getAudioDevices();
      const device = devices.find((d) => d.deviceId === id);
      if (device) await switchToDevice(device);
    };

    const subscriptions = [
      listen<{ device_id: string; device_name: string }>(IpcEvent.AUDIO_DEVICE_ADDED, async ({ payload }) => {
        console.info("Audio device added", payload);
        await refresh();
        if (active.current?.deviceId === payload.device_id) {
          console.info("New device is already selected, skipping notification");
          return;
        }
        notifyNewMic(payload.device_name, () => void switchById(payload.device_id));
      }),
      listen<{ device_id: string }>(IpcEvent.AUDIO_DEVICE_REMOVED, async ({ payload }) => {
        console.warn("Audio device removed", payload.device_id);
        if (active.current?.deviceId === payload.device_id) console.warn("Active audio device disconnected");
        await refresh();
      }),
      listen<string>(IpcEvent.AUDIO_DEVICE_CHANGED, async ({ payload }) => {
        if (payload === active.current?.deviceId) return;
        console.info("Audio device changed (from event)");
        const devices = await getAudioDevices();
        if (!live) return;
        setDevices(devices);
        if (!payload || payload === "default") {
          setActive(resolveActiveDevice(devices, "default"));
          await saveDesktopAppSettings({ selectedAudioInput: "default" });
          return;
        }
        const device = devices.find((d) => d.deviceId === payload);
        if (device) {
          setActive(device);
          await saveDesktopAppSettings({ selectedAudioInput: device.deviceId });
        }
      }),
      listen<{ old_device_id: string; new_device_id: string; new_device_name: string }>(IpcEvent.AUDIO_DEFAULT_DEVICE_CHANGED, async ({ payload }) => {
        console.info("Default audio device changed", payload);
        notifyDefaultMicChanged(payload.new_device_name);
        await switchById(payload.new_device_id);
      }),
    ];
    return () => {
      live = false;
      for (const s of subscriptions) s.then((unlisten) => unlisten(), () => {});
    };
  }, [switchToDevice]);

  const value = useMemo(() => ({ activeDevice, switchToDevice, availableAudioDevices }), [activeDevice, switchToDevice, availableAudioDevices]);
  return <DeviceMonitorContext.Provider value={value}>{children}</DeviceMonitorContext.Provider>;
}
