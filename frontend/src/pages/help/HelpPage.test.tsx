import { fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../platform/fakeBridge";
import { fakeNativeState } from "../../test/fakeNativeState";
import { membership, renderWithApp, userInfo } from "../../test/renderWithApp";
import HelpPage from "./HelpPage";

afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

function setup(viewer: boolean) {
  const bridge = installFakeBridge();
  fakeNativeState(bridge, { organizationId: "o1" });
  const saved: [string, unknown][] = [];
  const user = { isOnboarding: false, isTalveraOnboarding: false, isTranslatorOnboarding: false, isVoiceTypingOnboarding: false, info: userInfo([membership("o1", { is_creator: !viewer })]), selectedOrganizationId: "o1" };
  const view = renderWithApp(<HelpPage />, { state: { user }, services: { saveToUserStore: async (key, value) => void saved.push([key, value]) } });
  return { ...view, saved };
}

it("a viewer sees what a viewer may do and the resources, nothing about recording", () => {
  setup(true);
  expect(screen.getByRole("region", { name: "Viewer Access" })).toBeTruthy();
  expect(screen.getByRole("link", { name: "Visit Quorel Help Center →" }).getAttribute("href")).toMatch(/\/help-center$/);
  expect(screen.queryByText("How to use Voice Typing")).toBeNull();
  expect(screen.queryByRole("button", { name: "Repeat Onboarding" })).toBeNull();
});

it("Repeat Onboarding resets the flags one by one, then shows the onboarding again", async () => {
  vi.spyOn(console, "debug").mockImplementation(() => {});
  const { saved, store } = setup(false);
  expect(await screen.findAllByLabelText("Dictation shortcut")).toHaveLength(2);
  fireEvent.click(screen.getByRole("button", { name: "Repeat Onboarding" }));
  await waitFor(() => expect(store.getState().user.isOnboarding).toBe(true));
  expect(saved).toEqual([
    ["isOnboarding", true],
    ["voiceTypingOnboarded", false],
    ["talveraOnboarded", false],
    ["translatorOnboarded", false],
  ]);
});
