import { fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../platform/fakeBridge";
import { fakeNativeState, type NativeState } from "../../test/fakeNativeState";
import { renderWithApp } from "../../test/renderWithApp";
import OnboardingFlow from "./OnboardingFlow";

let bridge: FakeBridge;
let native: NativeState;

function start(user: Record<string, unknown>, settings: Record<string, unknown> = {}) {
  bridge = installFakeBridge();
  native = fakeNativeState(bridge, { organizationId: "o1", user, settings });
  bridge
    .answer("plugin:os|platform", "linux")
    .answer("plugin:http|fetch", () => {
      throw "offline";
    })
    .answer("get_audio_devices", [
      { deviceId: "pulse:a", label: "Headset", isDefault: false },
      { deviceId: "pulse:b", label: "Built-in", isDefault: true },
    ])
    .answer("check_accessibility_permission", true)
    .answer("check_screen_capture_permission", false);
  for (const cmd of ["update_shortcut", "set_audio_device", "start_audio_level_monitor", "stop_audio_level_monitor"]) bridge.answer(cmd, null);
  return renderWithApp(<OnboardingFlow />, { state: { user: { isOnboarding: true, isTalveraOnboarding: false, isTranslatorOnboarding: false, isVoiceTypingOnboarding: false, info: null, selectedOrganizationId: "o1" } } });
}

const userFile = () => native.files.get("u1-settings.json")!;

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
});
afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

it("starts a new user at step 1 without Back or Skip, and sends the shortcut", async () => {
  start({});
  expect(await screen.findByText("Hello! A few questions to get started.")).toBeTruthy();
  expect(screen.queryByRole("button", { name: "Back" })).toBeNull();
  expect(screen.queryByRole("button", { name: "Skip" })).toBeNull();
  await waitFor(() => expect(bridge.callsOf("update_shortcut")).toEqual([{ modifiers: ["ShiftLeft", "MetaLeft"], key: "" }]));
});

it.each([
  [4, "Speak to test your microphone"],
  [42, "Select the languages you speak"],
  [-1, "Hello! A few questions to get started."],
])("shows a usable step for a stored step %s on Linux", async (stored, heading) => {
  start({ onboardingStep: stored });
  expect(await screen.findByText(heading)).toBeTruthy();
});

it("goes back from the microphone test to the microphone step, skipping screen capture", async () => {
  start({ onboardingStep: 5 });
  await screen.findByText("Speak to test your microphone");
  fireEvent.click(screen.getByRole("button", { name: "Back" }));
  expect(await screen.findByText("Allow Quorel to use your microphone.")).toBeTruthy();
  expect(userFile().get("onboardingStep")).toBe(3);
});

it("finishes from the languages step: step 1 and not onboarding any more", async () => {
  const { store } = start({ onboardingStep: 6, isOnboarding: true });
  await screen.findByText("Select the languages you speak");
  fireEvent.click(screen.getByRole("button", { name: "Skip" }));
  await waitFor(() => expect(store.getState().user.isOnboarding).toBe(false));
  expect(userFile().get("onboardingStep")).toBe(1);
  expect(userFile().get("isOnboarding")).toBe(false);
});

it("opening the microphone picker pins nothing; a click chooses, announcing the device before switching", async () => {
  start({ onboardingStep: 5 }, { selectedAudioInput: "pulse:unplugged" });
  fireEvent.click(await screen.findByRole("button", { name: "Change microphone" }));
  expect(await screen.findByText("Select your microphone")).toBeTruthy();
  // The default comes first and is shown chosen, but the stored choice is left as it was.
  const cards = await screen.findAllByRole("button", { pressed: true });
  expect(cards.map((c) => c.textContent)).toEqual(["Built-in (default)"]);
  expect(screen.getAllByText(/Built-in \(default\)|Headset/).map((e) => e.textContent)).toEqual(["Built-in (default)", "Headset"]);
  expect(native.files.get("o1-settings.json")?.get("selectedAudioInput")).toBe("pulse:unplugged");

  const before = bridge.calls.length;
  fireEvent.click(screen.getByText("Headset"));
  await waitFor(() => expect(native.files.get("o1-settings.json")?.get("selectedAudioInput")).toBe("pulse:a"));
  await waitFor(() => expect(bridge.callsOf("set_audio_device")).toContainEqual({ deviceId: "pulse:a" }));
  const later = bridge.calls.slice(before).map((c) => (c.cmd === "plugin:event|emit" ? `emit ${(c.payload as { event: string }).event}` : c.cmd));
  expect(later.indexOf("emit audio_device_changed")).toBeLessThan(later.indexOf("set_audio_device"));
  expect(later.indexOf("emit audio_device_changed")).toBeGreaterThanOrEqual(0);
});
