import { fireEvent, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { getAppRouter } from "../../app/routes";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../platform/fakeBridge";
import { fakeNativeState, type NativeState } from "../../test/fakeNativeState";
import { renderWithApp } from "../../test/renderWithApp";
import TalveraOnboarding from "./TalveraOnboarding";
import TranslatorOnboarding from "./TranslatorOnboarding";
import VoiceTypingOnboarding from "./VoiceTypingOnboarding";

// The carousel watches its slides; jsdom has no observers.
class QuietObserver {
  observe() {}
  unobserve() {}
  disconnect() {}
  takeRecords() {
    return [];
  }
}
globalThis.IntersectionObserver ??= QuietObserver as unknown as typeof IntersectionObserver;
globalThis.ResizeObserver ??= QuietObserver as unknown as typeof ResizeObserver;

let bridge: FakeBridge;
let native: NativeState;

beforeEach(() => {
  bridge = installFakeBridge();
  native = fakeNativeState(bridge, { organizationId: "o1", user: { isTalveraOnboarding: true, translatorOnboarding: true, isVoiceTypingOnboarding: true } });
  bridge
    .answer("plugin:os|platform", "linux")
    .answer("check_accessibility_permission", true)
    .answer("check_screen_capture_permission", false)
    .answer("set_up_shortcut_listener", null)
    .answer("update_shortcut", null);
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

const running = { isOnboarding: false, isTalveraOnboarding: true, isTranslatorOnboarding: true, isVoiceTypingOnboarding: true, info: null, selectedOrganizationId: "o1" };

it.each<[string, ReactNode, string[], string, string, "isTalveraOnboarding" | "isTranslatorOnboarding" | "isVoiceTypingOnboarding", string]>([
  ["Talvera", <TalveraOnboarding />, ["Start using Talvera"], "talveraOnboarded", "isTalveraOnboarding", "isTalveraOnboarding", "/transcribe"],
  ["Translator", <TranslatorOnboarding />, ["Start using Translator"], "translatorOnboarded", "translatorOnboarding", "isTranslatorOnboarding", "/translate"],
  ["Voice typing, skipped through", <VoiceTypingOnboarding />, ["Skip", "Skip", "Skip"], "voiceTypingOnboarded", "isVoiceTypingOnboarding", "isVoiceTypingOnboarding", "/"],
])("%s: finishing stores done and not running, clears the flag and lands on its page", async (_, ui, clicks, doneKey, runningKey, flag, route) => {
  await getAppRouter().navigate("/settings");
  const { store } = renderWithApp(ui, { state: { user: running } });
  for (const name of clicks) fireEvent.click(await screen.findByRole("button", { name }));
  await waitFor(() => expect(store.getState().user[flag]).toBe(false));
  const user = native.files.get("u1-settings.json")!;
  expect(user.get(doneKey)).toBe(true);
  expect(user.get(runningKey)).toBe(false);
  expect(getAppRouter().state.location.pathname).toBe(route);
});

it("selects a card and its slide together", async () => {
  renderWithApp(<TranslatorOnboarding />, { state: { user: running } });
  const card = await screen.findByRole("button", { name: /^Translate between/ });
  fireEvent.click(card);
  expect(card.getAttribute("aria-pressed")).toBe("true");
  expect(screen.getByRole("button", { name: "Show Translate between" }).getAttribute("aria-current")).toBe("true");
  fireEvent.click(screen.getByRole("button", { name: "Show Start talking" }));
  expect(screen.getByRole("button", { name: /^Start talking/, pressed: true })).toBeTruthy();
});

it("on X11 the insertion step is granted at once; Reset to default puts back Shift and Super", async () => {
  renderWithApp(<VoiceTypingOnboarding />, { state: { user: running } });
  expect(await screen.findByText("Granted")).toBeTruthy();
  await waitFor(() => expect(bridge.callsOf("set_up_shortcut_listener")).toHaveLength(1));
  fireEvent.click(screen.getByRole("button", { name: "Continue" }));
  fireEvent.click(await screen.findByRole("button", { name: "No, change shortcut" }));
  fireEvent.click(await screen.findByRole("button", { name: "Reset to default" }));
  await waitFor(() => expect(native.files.get("u1-settings.json")?.get("shortcut")).toEqual({ modifiers: ["ShiftLeft", "MetaLeft"], key: "" }));
  expect(bridge.callsOf("update_shortcut")).toContainEqual({ modifiers: ["ShiftLeft", "MetaLeft"], key: "" });
});
