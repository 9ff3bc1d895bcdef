import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { FakeShell, json } from "../../test/fakeShell";
import { initAutostart, setAutostart } from "./autostart";
import { resetDeletedTextStyle } from "./styleFallback";

let shell: FakeShell;
let loginItem: boolean | "untouched";
beforeEach(() => {
  shell = new FakeShell();
  shell.http = () => json(200, {});
  loginItem = "untouched";
  shell.bridge.answer("plugin:autostart|enable", () => ((loginItem = true), null));
  shell.bridge.answer("plugin:autostart|disable", () => ((loginItem = false), null));
  for (const level of ["debug", "info", "warn", "log", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

// Each case: selected organization (null: signed out), its stored "autostart" and `autoStart`,
// then the login item and the stored "autostart" after start-up.
it.each<[string, string | null, Record<string, unknown>, boolean | "untouched", unknown]>([
  ["signed out: nothing changes", null, {}, "untouched", undefined],
  ["first start of an organization: on, and recorded", "o-first", {}, true, true],
  ["stored on", "o-on", { autostart: true }, true, true],
  ["stored off stays off whatever autoStart says", "o-off", { autostart: false, autoStart: true }, false, false],
])("%s", async (_, organizationId, stored, expectedItem, expectedKey) => {
  if (organizationId) {
    shell.signIn({ organizationId });
    for (const [key, value] of Object.entries(stored)) shell.file(`${organizationId}-settings.json`).data.set(key, value);
  }
  await initAutostart();
  expect(loginItem).toBe(expectedItem);
  if (organizationId) expect(shell.file(`${organizationId}-settings.json`).data.get("autostart")).toBe(expectedKey);
  else expect(shell.files.size).toBe(0);
});

it("a failing facility is logged and start-up goes on; turning it off records the choice", async () => {
  shell.signIn({ organizationId: "o-fail" });
  shell.bridge.reject("plugin:autostart|enable", "no autostart folder");
  await expect(initAutostart()).resolves.toBeUndefined();
  await setAutostart(false);
  expect(loginItem).toBe(false);
  expect(shell.file("o-fail-settings.json").saved).toEqual({ autostart: false });
});

it("a deleted style falls back to plain in every organization file that selects it", async () => {
  shell.signIn({ organizationId: "o-a" });
  shell.file("o-a-settings.json").data.set("textStyle", "c-gone");
  shell.file("o-b-settings.json").data.set("textStyle", "c-gone");
  shell.file("o-c-settings.json").data.set("textStyle", "c-kept");
  shell.file("o-d-settings.json").data.set("textStyle", "formal");
  const changed = await resetDeletedTextStyle(["o-a", "o-b", "o-c", "o-d"], (id) => id === "c-gone", "o-a");
  expect(changed).toEqual(["o-a", "o-b"]);
  expect(["o-a", "o-b", "o-c", "o-d"].map((o) => shell.file(`${o}-settings.json`).data.get("textStyle"))).toEqual(["plain", "plain", "c-kept", "formal"]);
  // Only the selected organization's change goes to the back end's copy.
  expect(shell.requestsTo("/api/v1/user/settings/desktop")).toHaveLength(1);
});
