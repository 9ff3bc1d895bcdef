import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { AppServices } from "../../app/appServices";
import { installFakeBridge, removeFakeBridge } from "../../platform/fakeBridge";
import { trackEvent } from "../../services/telemetry/analytics";
import { membership, renderWithApp, userInfo } from "../../test/renderWithApp";
import { FeedbackButton } from "./FeedbackButton";
import { validateBugReport } from "./feedbackForm";

vi.mock("../../services/telemetry/analytics", async (original) => ({ ...(await original<object>()), trackEvent: vi.fn() }));

afterEach(() => {
  removeFakeBridge();
  vi.mocked(trackEvent).mockClear();
});

describe("validateBugReport email", () => {
  it.each([
    ["ana@example.com", undefined],
    ["ana@example", "Please enter a valid email"],
    ["ana example@x.com", "Please enter a valid email"],
    ["@example.com", "Please enter a valid email"],
    ["ana@@example.com", "Please enter a valid email"],
    ["   ", "Please enter your email"],
  ])("%j → %s", (email, expected) => {
    expect(validateBugReport({ name: "Ana", email, message: "m" }).email).toBe(expected);
  });
});

/** The title bar's button for a first-time user; answers what the user store was given. */
function renderHeaderButton(): Array<[string, unknown]> {
  installFakeBridge().answer("plugin:os|platform", "linux");
  const saved: Array<[string, unknown]> = [];
  const services: AppServices = {
    getFromUserStore: async () => undefined,
    saveToUserStore: async (key, value) => void saved.push([key, value]),
  };
  renderWithApp(<FeedbackButton variant="header" />, {
    services,
    state: { user: { info: userInfo([membership("o1")]), selectedOrganizationId: "o1", isOnboarding: false, isTalveraOnboarding: false, isTranslatorOnboarding: false, isVoiceTypingOnboarding: false } },
  });
  return saved;
}

it("a first-time user pressing \"No thanks\" twice declines, and the header button is gone for good", async () => {
  const saved = renderHeaderButton();
  fireEvent.click(await screen.findByRole("button", { name: "Send feedback" }));
  fireEvent.click(await screen.findByRole("button", { name: "No thanks" }));
  expect(trackEvent).not.toHaveBeenCalled();
  await act(async () => fireEvent.click(screen.getByRole("button", { name: "Are you sure?" })));
  expect(vi.mocked(trackEvent).mock.calls.map(([name]) => name)).toEqual(["feedback_refuse"]);
  expect(saved).toEqual([["hasSentFeedback", true]]);
  await waitFor(() => expect(screen.queryByRole("button", { name: "Send feedback" })).toBeNull());
});

it("Escape puts the form away without counting as feedback, and the header button stays", async () => {
  const saved = renderHeaderButton();
  fireEvent.click(await screen.findByRole("button", { name: "Send feedback" }));
  const form = await screen.findByRole("dialog");
  await act(async () => fireEvent.keyDown(form, { key: "Escape" }));
  await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  expect(trackEvent).not.toHaveBeenCalled();
  expect(saved).toEqual([]);
  expect(screen.getByRole("button", { name: "Send feedback" })).toBeTruthy();
});
