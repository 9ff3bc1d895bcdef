import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DeviceMonitorProvider } from "../../components/devices/DeviceMonitorProvider";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../platform/fakeBridge";
import * as analytics from "../../services/telemetry/analytics";
import { setSelectedOrganizationId } from "../../state/userStore";
import { fakeNativeState, type NativeState } from "../../test/fakeNativeState";
import { membership, renderWithApp, userInfo } from "../../test/renderWithApp";
import SettingsPage from "./SettingsPage";
import { pickedInsertionMethod } from "./TextInsertionSettings";

let bridge: FakeBridge;
let native: NativeState;
let loginItem: boolean | "untouched";

beforeEach(() => {
  for (const level of ["debug", "info", "warn", "log", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

function setup(options: { tab?: string; viewer?: boolean; settings?: Record<string, unknown>; files?: Record<string, Record<string, unknown>> } = {}) {
  bridge = installFakeBridge();
  native = fakeNativeState(bridge, { organizationId: "o1", settings: options.settings ?? {} });
  for (const [path, values] of Object.entries(options.files ?? {})) native.files.set(path, new Map(Object.entries(values)));
  loginItem = "untouched";
  bridge
    .answer("get_audio_devices", [])
    .answer("set_audio_device", null)
    .answer("start_audio_level_monitor", null)
    .answer("stop_audio_level_monitor", null)
    .answer("plugin:app|version", "2.4.0")
    .answer("plugin:autostart|enable", () => ((loginItem = true), null))
    .answer("plugin:autostart|disable", () => ((loginItem = false), null))
    .answer("plugin:http|fetch", () => {
      throw "offline";
    });
  const view = renderWithApp(
    <MemoryRouter initialEntries={[{ pathname: "/settings", state: options.tab ? { tab: options.tab } : null }]}>
      <DeviceMonitorProvider>
        <SettingsPage />
      </DeviceMonitorProvider>
    </MemoryRouter>,
    {
      state: {
        user: {
          isOnboarding: false,
          isTalveraOnboarding: false,
          isTranslatorOnboarding: false,
          isVoiceTypingOnboarding: false,
          info: userInfo([membership("o1", { is_creator: !options.viewer }), membership("o2"), membership("o3")]),
          selectedOrganizationId: "o1",
        },
      },
    },
  );
  return view;
}

const selectedTab = () => screen.getByRole("tab", { selected: true }).textContent;
const orgFile = (org = "o1") => native.files.get(`${org}-settings.json`)!;

describe("tabs", () => {
  it.each<[string | undefined, string]>([
    [undefined, "System"],
    ["languages", "Languages"],
    ["recording", "Recording"],
    ["dictionary", "Dictionary"],
    ["nonsense", "System"],
  ])("navigation state %s opens %s", async (tab, label) => {
    setup({ tab });
    expect(selectedTab()).toBe(label);
  });

  it("a viewer gets System (without permissions and audio input) and Notifications only", async () => {
    setup({ viewer: true, tab: "dictionary" });
    expect(selectedTab()).toBe("System");
    const enabled = screen.getAllByRole("tab").filter((t) => !t.hasAttribute("data-disabled") && !(t as HTMLButtonElement).disabled);
    expect(enabled.map((t) => t.textContent)).toEqual(["System", "Notifications"]);
    expect(screen.queryByRole("region", { name: "Permissions" })).toBeNull();
    expect(screen.queryByRole("region", { name: "Audio input" })).toBeNull();
    expect(await screen.findByText("App version 2.4.0")).toBeTruthy();
  });

  it("another organization returns to System, showing its values before any control can write", async () => {
    const view = setup({ tab: "voice-typing", settings: { textInsertionMethod: "by_character" }, files: { "o2-settings.json": { textInsertionMethod: "clipboard" } } });
    // Found once: queries over the whole page are slow, and the field stays the same element.
    const method = screen.getByLabelText("Text insertion method", { selector: "input" }) as HTMLInputElement;
    await waitFor(() => expect(method.value).toBe("Character by character"));
    native.secure.set("selected_organization_id", "o2");
    act(() => void view.store.dispatch(setSelectedOrganizationId("o2")));
    expect(selectedTab()).toBe("System");
    fireEvent.click(screen.getByRole("tab", { name: "Voice Typing" }));
    // From the first moment, the control never offers o1's value for o2.
    expect(method.disabled || method.value !== "Character by character").toBe(true);
    await waitFor(() => {
      expect(method.disabled).toBe(false);
      expect(method.value).toBe("Clipboard paste (Ctrl + v)");
    });
  });
});

describe("voice typing", () => {
  it.each<[string, "clipboard" | "by_character", string | null, string | null]>([
    ["re-picking the shown method (an empty choice) keeps it", "by_character", null, null],
    ["re-picking the shown method by value keeps it", "clipboard", "clipboard", null],
    ["picking the other method saves it", "clipboard", "by_character", "by_character"],
  ])("%s", (_, shown, picked, saved) => expect(pickedInsertionMethod(shown, picked)).toBe(saved));

  it("a failed save says so and the control shows the stored value again", async () => {
    setup({ tab: "voice-typing", settings: { restoreClipboard: true } });
    const restore = screen.getByRole("switch", { name: "Restore clipboard after text insertion" }) as HTMLInputElement;
    await waitFor(() => expect(restore.disabled).toBe(false));
    bridge.reject("plugin:store|save", "disk full");
    fireEvent.click(restore);
    expect(await screen.findByText("Could not save the setting. Please try again.")).toBeTruthy();
    await waitFor(() => expect(restore.checked).toBe(true));
    expect(orgFile().get("restoreClipboard")).toBe(true);
  });

  it("choosing a custom style sends its id and that it is custom, never its name", async () => {
    const capture = vi.spyOn(analytics, "trackEvent").mockImplementation(() => {});
    setup({ tab: "voice-typing" });
    native.styles.push({ id: "c-9", name: "Ana's secret client", prompt: "Rhymes", color: "#123456" });
    bridge.fire("styles_updated", null);
    fireEvent.click(await screen.findByRole("radio", { name: "Ana's secret client" }));
    await waitFor(() => expect(orgFile().get("textStyle")).toBe("c-9"));
    expect(capture).toHaveBeenCalledWith("select_text_style", expect.anything(), { style: "c-9", isCustom: true });
    // Off and on again selects the default, not the custom style chosen before.
    fireEvent.click(screen.getByRole("switch", { name: "Enable smart formatting" }));
    await waitFor(() => expect(orgFile().get("textStyle")).toBe("none"));
    fireEvent.click(screen.getByRole("switch", { name: "Enable smart formatting" }));
    await waitFor(() => expect(orgFile().get("textStyle")).toBe("plain"));
  });

  it("deleting the selected custom style resets every organization that uses it to the default", async () => {
    setup({ tab: "voice-typing", settings: { textStyle: "c-1" }, files: { "o2-settings.json": { textStyle: "c-1" }, "o3-settings.json": { textStyle: "casual" } } });
    native.styles.push({ id: "c-1", name: "Pirate", prompt: "Arr", color: "#654321" });
    bridge.answer("delete_text_style", ({ id }: { id: string }) => {
      native.styles.splice(native.styles.findIndex((s) => s.id === id), 1);
      queueMicrotask(() => bridge.fire("styles_updated", null));
      return true;
    });
    bridge.fire("styles_updated", null);
    const card = await screen.findByRole("radio", { name: "Pirate" });
    await waitFor(() => expect(card.getAttribute("aria-checked")).toBe("true"));
    fireEvent.mouseEnter(card);
    fireEvent.click(within(card).getByRole("button", { name: "Delete Pirate" }));
    await waitFor(() => expect(screen.getByRole("radio", { name: "Default" }).getAttribute("aria-checked")).toBe("true"));
    expect([orgFile("o1"), orgFile("o2"), orgFile("o3")].map((f) => f.get("textStyle"))).toEqual(["plain", "plain", "casual"]);
  });
});

describe("danger zone", () => {
  it("a failed deletion keeps the confirmation open; success is told only when the native side deleted", async () => {
    setup({ tab: "voice-typing" });
    let answer = false;
    bridge.answer("delete_all_transcriptions", () => answer);
    fireEvent.click(screen.getAllByRole("button", { name: "Delete" })[0]);
    fireEvent.click(await screen.findByRole("button", { name: "Confirm" }));
    expect(await screen.findByText("Could not delete all dictations. Please try again later.")).toBeTruthy();
    expect(screen.queryByText("Deleted all dictations.")).toBeNull();
    answer = true;
    // Still open (the test DOM reports its content as hidden once the busy state ends, so the
    // query includes hidden elements).
    fireEvent.click(await screen.findByRole("button", { name: "Confirm", hidden: true }));
    expect(await screen.findByText("Deleted all dictations.")).toBeTruthy();
    expect(bridge.callsOf("delete_all_transcriptions")).toEqual([{ organizationId: "o1" }, { organizationId: "o1" }]);
  });
});

describe("start at login", () => {
  it("turning it off writes both keys and disables the login item; a failed save changes neither", async () => {
    setup();
    const toggle = screen.getByRole("switch", { name: "Launch at Login" }) as HTMLInputElement;
    await waitFor(() => expect(toggle.checked).toBe(true));
    fireEvent.click(toggle);
    await waitFor(() => expect(loginItem).toBe(false));
    expect(orgFile().get("autoStart")).toBe(false);
    expect(orgFile().get("autostart")).toBe(false);
    // The server's copy is still sent, after the login item.
    await waitFor(() => expect(JSON.stringify(bridge.callsOf("plugin:http|fetch"))).toContain("/api/v1/user/settings/desktop"));

    bridge.reject("plugin:store|save", "disk full");
    fireEvent.click(toggle);
    expect(await screen.findByText("Could not save the setting. Please try again.")).toBeTruthy();
    await waitFor(() => expect(toggle.checked).toBe(false));
    expect(loginItem).toBe(false);
  });
});
