import { renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { FakeShell } from "../test/fakeShell";
import { useInitShortcut } from "./useInitShortcut";

let shell: FakeShell;
beforeEach(() => {
  shell = new FakeShell();
  shell.signIn({ userId: "u-init" });
  shell.file("u-init-settings.json").data.clear();
  for (const level of ["debug", "info", "warn", "error", "log"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

it.each<[string, unknown, unknown]>([
  ["the stored shortcut, normalised", { modifiers: ["Control"], key: "Space" }, { modifiers: ["ControlLeft"], key: "Space" }],
  ["this platform's default when none is stored", undefined, { modifiers: ["ShiftLeft", "MetaLeft"], key: "" }],
])("hands the native side %s, once", async (_name, stored, sent) => {
  if (stored !== undefined) shell.file("u-init-settings.json").data.set("shortcut", stored);
  const { result, rerender } = renderHook(() => useInitShortcut());
  await waitFor(() => expect(result.current.initialized).toBe(true));
  rerender();
  expect(shell.bridge.callsOf("update_shortcut")).toEqual([sent]);
});
