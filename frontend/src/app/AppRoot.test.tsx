import { act, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { invoke } from "../platform/bridge";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../platform/fakeBridge";
import { setAuthStatus } from "../state/authStore";
import { setUserInfo } from "../state/userStore";
import { makeStore } from "../state/store";
import { membership, renderWithApp, userInfo } from "../test/renderWithApp";
import type { AppServices } from "./appServices";
import { AppRoot } from "./AppRoot";
import { chooseScreen, type ScreenInputs } from "./screenChoice";

vi.mock("../services/telemetry/analytics", async (original) => ({ ...(await original<object>()), trackEvent: vi.fn() }));
// No translation files are served to unit tests: the screens show their built-in texts.
vi.mock("./translations", () => ({ startTranslations: async () => undefined }));

const base: ScreenInputs = {
  label: "settings",
  initialised: true,
  flagsLoaded: true,
  authStatus: "authenticated",
  isOnboarding: false,
  isTalveraOnboarding: false,
  isTranslatorOnboarding: false,
  isVoiceTypingOnboarding: false,
};

describe("chooseScreen", () => {
  it.each<[Partial<ScreenInputs>, string]>([
    [{ label: "overlay", initialised: false, authStatus: "unauthenticated" }, "overlay"],
    [{ label: null }, "loading"],
    [{ initialised: false }, "loading"],
    [{ flagsLoaded: false }, "loading"],
    [{ authStatus: "unauthenticated", flagsLoaded: false, isOnboarding: true }, "login"],
    [{ isOnboarding: true, isTalveraOnboarding: true }, "onboarding"],
    [{ isTalveraOnboarding: true, isTranslatorOnboarding: true, isVoiceTypingOnboarding: true }, "talveraOnboarding"],
    [{ isTranslatorOnboarding: true, isVoiceTypingOnboarding: true }, "translatorOnboarding"],
    [{ isVoiceTypingOnboarding: true }, "voiceTypingOnboarding"],
    [{}, "app"],
  ])("%j → %s", (change, expected) => {
    expect(chooseScreen({ ...base, ...change })).toBe(expected);
  });
});

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

let fake: FakeBridge;
beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
});
afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

function scriptShell(label: string) {
  fake = installFakeBridge(label);
  fake.answer("plugin:deep-link|get_current", null);
  fake.answer("plugin:os|platform", "linux");
  fake.answer("plugin:window|is_fullscreen", false);
}

describe("AppRoot", () => {
  it("in the overlay window shows only the overlay and runs no start step but the deep-link log", async () => {
    scriptShell("overlay");
    const services: AppServices = { checkForUpdates: vi.fn(), initAutostart: vi.fn(), fetchUserInfo: vi.fn(), getFromUserStore: vi.fn() };
    renderWithApp(<AppRoot />, { services });
    // The overlay page is its own lazily loaded module: a busy machine may take seconds.
    expect(await screen.findByRole("heading", { name: "Voice typing overlay" }, { timeout: 10_000 })).toBeTruthy();
    expect(console.log).toHaveBeenCalledWith("Skipping deep link registration for overlay window");
    expect(services.checkForUpdates).not.toHaveBeenCalled();
    expect(services.initAutostart).not.toHaveBeenCalled();
    expect(services.fetchUserInfo).not.toHaveBeenCalled();
    expect(services.getFromUserStore).not.toHaveBeenCalled();
    expect(fake.calls.filter((c) => c.cmd.startsWith("plugin:deep-link"))).toEqual([]);
    expect(fake.listenerCount("check_for_updates")).toBe(0);
    expect(fake.listenerCount("deep-link://new-url")).toBe(0);
  });

  it("runs the start sequence in order and shows loading until the session restore ends, then sign-in without reading the flags", async () => {
    scriptShell("settings");
    const order: string[] = [];
    const autostart = deferred<void>();
    const session = deferred<void>();
    const services: AppServices = {
      checkForUpdates: vi.fn(async (options) => void order.push(`update ${JSON.stringify(options ?? {})}`)),
      initAutostart: vi.fn(() => (order.push("autostart"), autostart.promise)),
      fetchUserInfo: vi.fn(() => (order.push("session"), session.promise)),
      getFromUserStore: vi.fn(),
    };
    renderWithApp(<AppRoot />, { services });
    expect(screen.getByTestId("loading-screen")).toBeTruthy();
    // Start at login never holds up the first screen: the restore starts beside it.
    await waitFor(() => expect(order).toEqual(["update {}", "autostart", "session"]));
    expect(screen.getByTestId("loading-screen")).toBeTruthy();
    // The loading screen is not the first screen the next window's page waits for.
    expect(fake.renderedSent).toBe(false);
    // Nor is a screen whose first calls are still out: the next window's page (on the same
    // thread) waits until they are answered.
    let answerFirstCall: (value: unknown) => void = () => {};
    fake.answer("get_first_screen_data", () => new Promise((resolve) => (answerFirstCall = resolve)));
    const firstCall = invoke("get_first_screen_data");
    await act(async () => session.resolve());
    expect(await screen.findByRole("heading", { name: "Get started with Quorel" })).toBeTruthy();
    expect(fake.renderedSent).toBe(false);
    await act(async () => answerFirstCall(null));
    await firstCall;
    await waitFor(() => expect(fake.renderedSent).toBe(true));
    expect(services.getFromUserStore).not.toHaveBeenCalled();
    await act(async () => autostart.resolve());

    act(() => fake.fire("check_for_updates", null));
    expect(console.info).toHaveBeenCalledWith("Manual update check triggered from tray");
    expect(order.at(-1)).toBe('update {"showNoUpdateMessage":true}');
  });

  it("shows the onboarding to a signed-in user whose file lacks isOnboarding and writes it back as true", async () => {
    scriptShell("settings");
    const store = makeStore();
    const saved: Array<[string, unknown]> = [];
    const services: AppServices = {
      fetchUserInfo: async () => {
        store.dispatch(setUserInfo(userInfo([membership("o1")])));
        store.dispatch(setAuthStatus("authenticated"));
      },
      getFromUserStore: async (key) => (key === "isTalveraOnboarding" ? true : undefined),
      saveToUserStore: async (key, value) => void saved.push([key, value]),
    };
    renderWithApp(<AppRoot />, { store, services });
    expect(await screen.findByRole("heading", { name: "Hello! A few questions to get started." })).toBeTruthy();
    expect(saved).toEqual([["isOnboarding", true]]);
    expect(store.getState().user.isTalveraOnboarding).toBe(true);
  });

  it("drops a flag read overtaken by a sign-out and a sign-in as another user", async () => {
    scriptShell("settings");
    const store = makeStore();
    const reads: Array<{ user: string; answer: ReturnType<typeof deferred<unknown>> }> = [];
    const saved: Array<[string, string, unknown]> = [];
    const services: AppServices = {
      getFromUserStore: (key) => {
        const answer = deferred<unknown>();
        reads.push({ user: store.getState().user.info!.id, answer });
        void key;
        return answer.promise;
      },
      saveToUserStore: async (key, value) => void saved.push([store.getState().user.info!.id, key, value]),
    };
    renderWithApp(<AppRoot />, { store, services });
    await screen.findByRole("heading", { name: "Get started with Quorel" });

    act(() => {
      store.dispatch(setUserInfo(userInfo([membership("o1")], { id: "userA" })));
      store.dispatch(setAuthStatus("authenticated"));
    });
    await waitFor(() => expect(reads).toHaveLength(4));
    act(() => {
      store.dispatch(setAuthStatus("unauthenticated"));
      store.dispatch(setUserInfo(userInfo([membership("o2")], { id: "userB" })));
      store.dispatch(setAuthStatus("authenticated"));
    });
    await waitFor(() => expect(reads).toHaveLength(8));
    // User A's answers arrive late: A is a first-time user, B has finished the onboarding.
    await act(async () => reads.slice(0, 4).forEach((r) => r.answer.resolve(undefined)));
    await act(async () => reads.slice(4).forEach((r, i) => r.answer.resolve(i === 0 ? false : undefined)));

    // The routed application's index page: voice typing, still introducing itself.
    expect(await screen.findByRole("heading", { name: "Type anywhere with your voice" })).toBeTruthy();
    // A's write (true, a first-time user) never lands; B's file already holds its value.
    expect(saved).toEqual([]);
    expect(store.getState().user.isOnboarding).toBe(false);
  });
});
