import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { FakeShell } from "../../test/fakeShell";
import { getShortcutKeyLabel, isModifierKey, loadShortcut, normalizeShortcut, shownShortcutNames } from "./shortcut";

let shell: FakeShell;
beforeEach(() => {
  shell = new FakeShell();
  shell.signIn({ userId: "u-short" });
  shell.file("u-short-settings.json").data.clear();
  for (const level of ["debug", "info", "warn", "error", "log"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

it.each<[string, boolean]>([
  ["Shift", true],
  ["MetaRight", true],
  ["AltLeft", true],
  ["ControlMiddle", false],
  ["fn", false],
  ["Space", false],
])("isModifierKey(%s) is %s", (name, expected) => {
  expect(isModifierKey(name)).toBe(expected);
});

it("normalises modifiers without a side to their left form, in the modifiers and the key", async () => {
  shell.file("u-short-settings.json").data.set("shortcut", { modifiers: ["Shift", "MetaLeft"], key: "Control" });
  expect(await loadShortcut()).toEqual({ modifiers: ["ShiftLeft", "MetaLeft"], key: "ControlLeft" });
  expect(shell.file("u-short-settings.json").saved).toEqual({ shortcut: { modifiers: ["ShiftLeft", "MetaLeft"], key: "ControlLeft" } });
  expect(normalizeShortcut({ modifiers: ["AltRight"], key: "KeyD" })).toEqual({ modifiers: ["AltRight"], key: "KeyD" });
});

it("a shortcut already in normal form is not written back", async () => {
  shell.file("u-short-settings.json").data.set("shortcut", { modifiers: ["ControlLeft"], key: "Space" });
  expect(await loadShortcut()).toEqual({ modifiers: ["ControlLeft"], key: "Space" });
  expect(shell.bridge.callsOf("plugin:store|save")).toEqual([]);
});

it.each<[string, unknown]>([
  ["absent", undefined],
  ["not a shortcut", "Shift+Meta"],
])("%s gives this platform's default without writing", async (_name, stored) => {
  if (stored !== undefined) shell.file("u-short-settings.json").data.set("shortcut", stored);
  expect(await loadShortcut()).toEqual({ modifiers: ["ShiftLeft", "MetaLeft"], key: "" });
  expect(shell.bridge.callsOf("plugin:store|save")).toEqual([]);
});

it.each<[string, string | undefined, string]>([
  ["MetaLeft", "macos", "Cmd Left"],
  ["MetaRight", "windows", "Win"],
  ["MetaLeft", "linux", "Super Left"],
  ["Meta", "linux", "Super"],
  ["ShiftLeft", "linux", "⇧ Left"],
  [" ", "linux", "Space"],
  ["KeyD", "linux", "KeyD"],
])("shows %j on %s as %j", (name, platform, label) => {
  expect(getShortcutKeyLabel(name, platform)).toBe(label);
});

it.each<[string, { modifiers: string[]; key: string }, string[]]>([
  ["a hot key shows its modifiers without sides", { modifiers: ["AltLeft", "ControlLeft"], key: "k" }, ["Alt", "Control", "k"]],
  ["modifiers only keep their sides", { modifiers: ["ShiftLeft"], key: "MetaLeft" }, ["ShiftLeft", "MetaLeft"]],
  ["the fn key keeps them too", { modifiers: ["ControlRight"], key: "fn" }, ["ControlRight", "fn"]],
])("shown names: %s", (_, shortcut, expected) => {
  expect(shownShortcutNames(shortcut)).toEqual(expected);
});
