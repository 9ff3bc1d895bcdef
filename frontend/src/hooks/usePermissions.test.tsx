import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PROMPT_EVENT, type PromptDetail } from "../components/prompt";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../platform/fakeBridge";
import { checkMicrophonePermission, usePermissions } from "./usePermissions";
import { SHORTCUT_SETUP_ERROR, useShortcutListener } from "./useShortcutListener";

let bridge: FakeBridge;
const stop = vi.fn();
const getUserMedia = vi.fn();
let query: ((d: { name: string }) => Promise<{ state: string }>) | undefined;

beforeEach(() => {
  bridge = installFakeBridge();
  bridge.answer("check_accessibility_permission", false).answer("check_screen_capture_permission", false).answer("request_accessibility_permission", false).answer("plugin:os|platform", "linux");
  stop.mockReset();
  getUserMedia.mockReset().mockResolvedValue({ getTracks: () => [{ stop }, { stop }] });
  query = undefined;
  Object.defineProperty(navigator, "mediaDevices", { configurable: true, value: { getUserMedia } });
  Object.defineProperty(navigator, "permissions", { configurable: true, get: () => (query ? { query } : undefined) });
});
afterEach(() => {
  removeFakeBridge();
  vi.useRealTimers();
});

describe("checkMicrophonePermission", () => {
  it.each([
    { name: "granted by the query", query: "granted", media: "ok", expected: true, asked: false },
    { name: "denied by the query", query: "denied", media: "ok", expected: false, asked: false },
    { name: "undecided, request succeeds", query: "prompt", media: "ok", expected: true, asked: true },
    { name: "no query, request refused", query: null, media: "refused", expected: false, asked: true },
    { name: "failing query, request succeeds", query: "throws", media: "ok", expected: true, asked: true },
  ])("$name", async (c) => {
    if (c.query === "throws") query = () => Promise.reject(new Error("unsupported"));
    else if (c.query) query = async () => ({ state: c.query as string });
    if (c.media === "refused") getUserMedia.mockRejectedValue(new DOMException("denied", "NotAllowedError"));
    expect(await checkMicrophonePermission()).toBe(c.expected);
    expect(getUserMedia).toHaveBeenCalledTimes(c.asked ? 1 : 0);
    if (c.asked && c.expected) expect(stop).toHaveBeenCalledTimes(2);
  });
});

describe("usePermissions", () => {
  it("checks all three at mount", async () => {
    bridge.answer("check_accessibility_permission", true);
    query = async () => ({ state: "granted" });
    const { result } = renderHook(() => usePermissions());
    expect(result.current.isLoading).toBe(true);
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current).toMatchObject({ hasAccessibilityPermission: true, hasMicPermission: true, hasScreenCapturePermission: false });
  });

  it("polls accessibility every second after a request and offers the relaunch once granted", async () => {
    const prompts: PromptDetail[] = [];
    const onPrompt = (e: Event) => prompts.push((e as CustomEvent<PromptDetail>).detail);
    window.addEventListener(PROMPT_EVENT, onPrompt);
    const { result } = renderHook(() => usePermissions());
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    vi.useFakeTimers();
    await act(() => result.current.requestAccessibilityPermission());
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(bridge.callsOf("check_accessibility_permission")).toHaveLength(3); // mount + two polls
    bridge.answer("check_accessibility_permission", true);
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(result.current.hasAccessibilityPermission).toBe(true);
    expect(prompts).toEqual([expect.objectContaining({ title: "Relaunch Required", message: "Please relaunch the application for the changes to take effect.", confirmText: "Relaunch now" })]);
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(bridge.callsOf("check_accessibility_permission")).toHaveLength(4); // the poll stopped
    window.removeEventListener(PROMPT_EVENT, onPrompt);
  });

  it("stops polling when the component leaves", async () => {
    const { result, unmount } = renderHook(() => usePermissions());
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    vi.useFakeTimers();
    await act(() => result.current.requestAccessibilityPermission());
    unmount();
    await vi.advanceTimersByTimeAsync(5000);
    expect(bridge.callsOf("check_accessibility_permission")).toHaveLength(1);
  });

  it("does nothing for screen capture outside macOS", async () => {
    const { result } = renderHook(() => usePermissions());
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    await act(() => result.current.requestScreenCapturePermission());
    expect(bridge.callsOf("request_screen_capture_permission")).toEqual([]);
  });
});

describe("useShortcutListener", () => {
  it("sets up the listener once accessibility is granted, and reports a failure", async () => {
    bridge.answer("check_accessibility_permission", true).reject("set_up_shortcut_listener", "Failed to set up shortcut listener: no display");
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { result } = renderHook(() => useShortcutListener());
    await waitFor(() => expect(result.current.shortcutError).toBe(SHORTCUT_SETUP_ERROR));
    expect(bridge.callsOf("set_up_shortcut_listener")).toHaveLength(1);
  });

  it("does not set it up without the permission", async () => {
    const { result } = renderHook(() => useShortcutListener());
    await waitFor(() => expect(bridge.callsOf("check_accessibility_permission")).toHaveLength(1));
    await act(async () => {});
    expect(result.current.shortcutError).toBeNull();
    expect(bridge.callsOf("set_up_shortcut_listener")).toEqual([]);
  });
});
