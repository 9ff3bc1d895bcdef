import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../platform/fakeBridge";
import { fakeNativeState, type NativeState } from "../test/fakeNativeState";
import { renderWithApp } from "../test/renderWithApp";
import { keyName, ShortcutRecorder, shortcutOf } from "./ShortcutRecorder";

describe("shortcutOf", () => {
  it.each([
    [["ShiftLeft", "A"], { modifiers: ["ShiftLeft"], key: "A" }],
    [["ControlLeft", "AltLeft"], { modifiers: ["ControlLeft"], key: "AltLeft" }],
    [["MetaLeft", "ShiftRight", "k", "F5"], { modifiers: ["MetaLeft", "ShiftRight"], key: "F5" }],
    [["AltRight"], { modifiers: [], key: "AltRight" }],
  ])("%j", (pressed, expected) => {
    expect(shortcutOf(pressed)).toEqual(expected);
  });

  it("names modifiers by their sided code and other keys by their value", () => {
    expect(keyName({ code: "ShiftLeft", key: "Shift" })).toBe("ShiftLeft");
    expect(keyName({ code: "KeyA", key: "A" })).toBe("A");
    expect(keyName({ code: "Space", key: " " })).toBe(" ");
  });
});

describe("ShortcutRecorder", () => {
  let bridge: FakeBridge;
  let native: NativeState;
  beforeEach(() => {
    bridge = installFakeBridge();
    native = fakeNativeState(bridge, { user: { shortcut: { modifiers: ["ShiftLeft", "MetaLeft"], key: "" } } });
    bridge.answer("update_shortcut", null);
  });
  afterEach(() => removeFakeBridge());

  const box = () => screen.getByTestId("shortcut-recorder");

  it("records Shift and a letter at the first release, stores and sends it", async () => {
    renderWithApp(<ShortcutRecorder />);
    await waitFor(() => expect(box().textContent).toContain("⇧ Left"));
    fireEvent.click(box());
    expect(box().textContent).toContain("Press a key combination...");
    fireEvent.keyDown(window, { code: "ShiftLeft", key: "Shift" });
    fireEvent.keyDown(window, { code: "KeyA", key: "A" });
    fireEvent.keyUp(window, { code: "KeyA", key: "A" });
    await waitFor(() => expect(bridge.callsOf("update_shortcut")).toEqual([{ modifiers: ["ShiftLeft"], key: "A" }]));
    expect(native.files.get("u1-settings.json")?.get("shortcut")).toEqual({ modifiers: ["ShiftLeft"], key: "A" });
    expect(box().dataset.recording).toBe("false");
    // A letter makes it a hot key, which does not tell left Shift from right: no side is shown.
    expect(box().textContent).toBe("⇧A");
  });

  it("cancels on a click elsewhere from 100 ms on, and resets to the platform default", async () => {
    renderWithApp(<ShortcutRecorder />);
    await waitFor(() => expect(box().textContent).toContain("⇧ Left"));
    const now = vi.spyOn(Date, "now").mockReturnValue(1000);
    fireEvent.click(box());
    fireEvent.click(document.body); // too soon: still recording
    expect(box().dataset.recording).toBe("true");
    now.mockReturnValue(1100);
    fireEvent.click(document.body);
    expect(box().dataset.recording).toBe("false");
    expect(bridge.callsOf("update_shortcut")).toEqual([]);
    now.mockRestore();

    await act(async () => fireEvent.click(screen.getByLabelText("Reset shortcut")));
    await waitFor(() => expect(bridge.callsOf("update_shortcut")).toEqual([{ modifiers: ["ShiftLeft", "MetaLeft"], key: "" }]));
  });
});
