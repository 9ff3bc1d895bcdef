import { screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { FakeShell } from "../test/fakeShell";
import { renderWithApp } from "../test/renderWithApp";
import { ShortcutKeys } from "./ShortcutKeys";

let shell: FakeShell;
beforeEach(() => {
  shell = new FakeShell();
  shell.signIn({ userId: "u-keys" });
  for (const level of ["debug", "info", "warn", "log"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const caps = () => screen.getByLabelText("Dictation shortcut").querySelectorAll("kbd");
const labels = () => [...caps()].map((k) => k.textContent);

it.each<[string, unknown, string[]]>([
  ["nothing stored: the Linux default", undefined, ["⇧ Left", "Super Left"]],
  // A letter makes it a global hot key, which does not tell left from right: no sides are shown.
  ["modifiers and a key, in stored order, as registered", { modifiers: ["ControlLeft", "AltRight"], key: "K" }, ["Ctrl", "Alt", "K"]],
  ["modifiers only, watched key by key: sides kept", { modifiers: ["ControlLeft", "AltRight"], key: "" }, ["Ctrl Left", "Alt Right"]],
  ["the fn key keeps the sides of its modifiers", { modifiers: ["ShiftRight"], key: "fn" }, ["⇧ Right", "fn"]],
  ["a key name without a label, as stored", { modifiers: [], key: "fn" }, ["fn"]],
  ["a modifier without a side, in its left form", { modifiers: ["Meta"], key: "" }, ["Super Left"]],
])("%s", async (_, stored, expected) => {
  if (stored !== undefined) shell.file("u-keys-settings.json").data.set("shortcut", stored);
  else shell.file("u-keys-settings.json").data.delete("shortcut");
  renderWithApp(<ShortcutKeys />);
  await waitFor(() => expect(labels()).toEqual(expected));
});

it("shows a new shortcut as soon as the native side reports it", async () => {
  shell.file("u-keys-settings.json").data.set("shortcut", { modifiers: ["ControlLeft"], key: "J" });
  renderWithApp(<ShortcutKeys />);
  await waitFor(() => expect(labels()).toEqual(["Ctrl", "J"]));
  shell.file("u-keys-settings.json").data.set("shortcut", { modifiers: ["ShiftRight"], key: "" });
  shell.bridge.fire("shortcut_updated", null);
  await waitFor(() => expect(labels()).toEqual(["⇧ Right"]));
});
