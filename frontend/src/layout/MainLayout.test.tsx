import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppServices } from "../app/appServices";
import { installFakeBridge, removeFakeBridge } from "../platform/fakeBridge";
import { trackEvent } from "../services/telemetry/analytics";
import { fakeViewport, membership, renderWithApp, userInfo } from "../test/renderWithApp";
import { loadFullControls } from "../components/titleBar/useFullControls";
import { MainLayout } from "./MainLayout";

// The application loads the title bar's full controls with the main layout's code.
beforeAll(loadFullControls);

vi.mock("../services/telemetry/analytics", async (original) => ({ ...(await original<object>()), trackEvent: vi.fn() }));

const originalMatchMedia = window.matchMedia;
beforeEach(() => {
  installFakeBridge("settings").answer("plugin:os|platform", "linux").answer("plugin:window|is_fullscreen", false);
});
afterEach(() => {
  removeFakeBridge();
  window.matchMedia = originalMatchMedia;
  vi.mocked(trackEvent).mockClear();
});

let setRecording: (v: boolean) => void = () => {};
const services: AppServices = {
  useLiveRecording: () => {
    const [recording, set] = useState(false);
    setRecording = set;
    return recording;
  },
};

function renderLayout(path = "/") {
  const router = createMemoryRouter([{ path: "/", element: <MainLayout />, children: [{ index: true, element: <p>home</p> }, { path: "settings", element: <p>settings page</p> }] }], { initialEntries: [path] });
  const o1 = membership("o1");
  return renderWithApp(<RouterProvider router={router} />, {
    services,
    state: { auth: { authStatus: "authenticated" }, user: { info: userInfo([o1]), selectedOrganizationId: "o1", isOnboarding: false, isTalveraOnboarding: false, isTranslatorOnboarding: false, isVoiceTypingOnboarding: false } },
  });
}

const collapsed = () => screen.getByTestId("sidebar").getAttribute("data-collapsed");

describe("MainLayout sidebar", () => {
  it("collapses at 680 px and opens at 681 px", () => {
    const viewport = fakeViewport(1280);
    renderLayout();
    expect(collapsed()).toBe("false");
    act(() => viewport.resize(680));
    expect(collapsed()).toBe("true");
    act(() => viewport.resize(681));
    expect(collapsed()).toBe("false");
  });

  it("collapses and disables navigation while a live recording runs", () => {
    fakeViewport(1280);
    renderLayout();
    act(() => setRecording(true));
    expect(collapsed()).toBe("true");
    expect(screen.getByRole("button", { name: "Settings" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("button", { name: "Toggle sidebar" }).hasAttribute("disabled")).toBe(true);
    act(() => setRecording(false));
    expect(collapsed()).toBe("false");
    expect(screen.getByRole("button", { name: "Settings" }).hasAttribute("disabled")).toBe(false);
  });

  it("sends a pageview for every navigation", async () => {
    fakeViewport(1280);
    renderLayout();
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(await screen.findByText("settings page")).toBeTruthy();
    await waitFor(() =>
      expect(vi.mocked(trackEvent).mock.calls.filter(([name]) => name === "pageview").map(([, ctx, props]) => [ctx.organizationId, props])).toEqual([
        ["o1", { $current_url: "/" }],
        ["o1", { $current_url: "/settings" }],
      ]),
    );
  });
});
