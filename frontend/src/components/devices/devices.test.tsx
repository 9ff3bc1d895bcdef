import { act, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../platform/fakeBridge";
import { fakeNativeState, type NativeState } from "../../test/fakeNativeState";
import { renderWithApp } from "../../test/renderWithApp";
import { resolveActiveDevice, type AudioDevice } from "./audioDevices";
import { isBarLit } from "./AudioLevelBars";
import { DeviceMonitorProvider, useDeviceMonitor, type DeviceMonitor } from "./DeviceMonitorProvider";

const mic = (id: string, isDefault = false): AudioDevice => ({ deviceId: `pulse:${id}`, label: `Mic ${id}`, isDefault });
const A = mic("a");
const B = mic("b", true);

describe("resolveActiveDevice", () => {
  it.each<[AudioDevice[], string | null, AudioDevice | null]>([
    [[A, B], null, B],
    [[A, B], "default", B],
    [[A, B], "pulse:a", A],
    [[A, B], "pulse:gone", B],
    [[A, mic("c")], "pulse:gone", A],
    [[], "pulse:a", null],
  ])("%j with %s", (devices, stored, expected) => {
    expect(resolveActiveDevice(devices, stored)).toEqual(expected);
  });
});

it.each([
  [0.03, 0],
  [0.04, 3],
  [0.5, 28],
  [1, 28],
])("level %f lights %i of 28 bars", (level, lit) => {
  expect(Array.from({ length: 28 }, (_, i) => isBarLit(level, i, 28)).filter(Boolean)).toHaveLength(lit);
});

describe("DeviceMonitorProvider", () => {
  let bridge: FakeBridge;
  let native: NativeState;
  let devices: AudioDevice[];

  function Active() {
    const { activeDevice } = useDeviceMonitor();
    return <div data-testid="active">{activeDevice?.deviceId ?? "none"}</div>;
  }

  function setup(selectedAudioInput?: string) {
    bridge = installFakeBridge();
    native = fakeNativeState(bridge, { organizationId: "o1", settings: selectedAudioInput ? { selectedAudioInput } : {} });
    devices = [A, B];
    bridge.answer("get_audio_devices", () => devices).answer("set_audio_device", null).answer("plugin:http|fetch", () => {
      throw "offline";
    });
    renderWithApp(
      <DeviceMonitorProvider>
        <Active />
      </DeviceMonitorProvider>,
    );
  }
  const stored = () => native.files.get("o1-settings.json")?.get("selectedAudioInput");
  const active = () => screen.getByTestId("active").textContent;

  beforeEach(() => {
    vi.spyOn(console, "info").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    removeFakeBridge();
    vi.restoreAllMocks();
  });

  it("on a first start picks the system default, tells the native side, and stores its id", async () => {
    setup("default");
    await waitFor(() => expect(stored()).toBe(B.deviceId));
    expect(active()).toBe(B.deviceId);
    expect(bridge.callsOf("set_audio_device")).toEqual([{ deviceId: B.deviceId }]);
  });

  it("falls back to the default when the stored device is missing, keeping the stored value", async () => {
    setup("pulse:unplugged");
    await waitFor(() => expect(bridge.callsOf("set_audio_device")).toEqual([{ deviceId: B.deviceId }]));
    expect(active()).toBe(B.deviceId);
    expect(stored()).toBe("pulse:unplugged");
  });

  it("offers a plugged-in device unless it is already the active one", async () => {
    setup("pulse:a");
    await waitFor(() => expect(active()).toBe(A.deviceId));
    devices = [A, B, mic("usb")];
    await act(async () => bridge.fire("audio_device_added", { device_id: "pulse:usb", device_name: "USB headset", is_default: false }));
    expect(await screen.findByText("New mic detected")).toBeTruthy();
    expect(screen.getByText("Switch to it")).toBeTruthy();
    await act(async () => bridge.fire("audio_device_added", { device_id: "pulse:a", device_name: "Mic a again", is_default: false }));
    expect(screen.queryByText("Mic a again")).toBeNull();
  });

  it("follows a change of the system default even when another device was chosen", async () => {
    setup("pulse:a");
    await waitFor(() => expect(active()).toBe(A.deviceId));
    devices = [{ ...A, isDefault: true }, { ...B, isDefault: false }, mic("new", false)];
    await act(async () => bridge.fire("audio_default_device_changed", { old_device_id: B.deviceId, new_device_id: "pulse:new", old_device_name: "Mic b", new_device_name: "Mic new" }));
    await waitFor(() => expect(active()).toBe("pulse:new"));
    expect(stored()).toBe("pulse:new");
    expect(bridge.callsOf("set_audio_device").at(-1)).toEqual({ deviceId: "pulse:new" });
    expect(await screen.findByText("Default mic changed")).toBeTruthy();
  });

  it("writes and pushes the settings once per switch, whatever change events follow", async () => {
    let monitor: DeviceMonitor | undefined;
    function Grab() {
      monitor = useDeviceMonitor();
      return null;
    }
    bridge = installFakeBridge();
    native = fakeNativeState(bridge, { organizationId: "o1", settings: { selectedAudioInput: "pulse:a" } });
    devices = [A, B];
    // As the shell and the native side do: this page's event reaches this page too, and the
    // native side announces the device it switched to; either event may arrive before the
    // call's answer.
    bridge
      .answer("get_audio_devices", () => devices)
      .answer("plugin:event|emit", ({ event, payload }: { event: string; payload: unknown }) => {
        bridge.fire(event, payload);
        return null;
      })
      .answer("set_audio_device", ({ deviceId }: { deviceId: string }) => {
        bridge.fire("audio_device_changed", deviceId);
        return null;
      })
      .answer("plugin:http|fetch", () => {
        throw "offline";
      });
    renderWithApp(
      <DeviceMonitorProvider>
        <Active />
        <Grab />
      </DeviceMonitorProvider>,
    );
    await waitFor(() => expect(active()).toBe(A.deviceId));
    const saves = () => bridge.callsOf("plugin:store|save").length;
    const pushes = () => bridge.callsOf("plugin:http|fetch").length;
    const [savedBefore, pushedBefore] = [saves(), pushes()];

    await act(() => monitor!.switchToDevice(B));
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(active()).toBe(B.deviceId);
    expect(stored()).toBe(B.deviceId);
    expect([saves() - savedBefore, pushes() - pushedBefore]).toEqual([1, 1]);
  });

  it("re-chooses from the remaining devices when the active one goes", async () => {
    setup("pulse:a");
    await waitFor(() => expect(active()).toBe(A.deviceId));
    devices = [B];
    await act(async () => bridge.fire("audio_device_removed", { device_id: A.deviceId, device_name: "Mic a" }));
    await waitFor(() => expect(active()).toBe(B.deviceId));
    expect(console.warn).toHaveBeenCalledWith("Active audio device disconnected");
  });

  it("fails outside a provider", () => {
    installFakeBridge();
    expect(() => renderWithApp(<Active />)).toThrow("useDeviceMonitor must be used within a DeviceMonitorProvider");
  });
});
