import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { FakeShell, json } from "../../test/fakeShell";
import { DESKTOP_APP_SETTINGS_KEYS, defaultDesktopAppSettings, loadDesktopAppSettings, saveDesktopAppSettings } from "./desktopAppSettings";
import { getOrganizationStore, getUserStore } from "./stores";

let shell: FakeShell;
let errors: string[];
beforeEach(() => {
  shell = new FakeShell();
  shell.http = () => json(200, {});
  errors = [];
  for (const level of ["debug", "info", "warn", "log"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation((...args: unknown[]) => void errors.push(String(args[0])));
});
afterEach(() => vi.restoreAllMocks());

it("a fresh organization file reads as the defaults", async () => {
  shell.signIn({ organizationId: "fresh" });
  expect(await loadDesktopAppSettings()).toEqual({
    languageHints: [],
    selectedAudioInput: "default",
    context: { terms: [], general: [], text: "" },
    textStyle: "plain",
    autoStart: true,
    snippets: [],
    dictationTargetLanguage: null,
    restoreClipboard: true,
    textInsertionMethod: "clipboard",
    speakerDiarization: true,
    recordSystemAudio: true,
    disableMicInput: false,
  });
});

it.each<[string, unknown, unknown]>([
  ["textStyle", "", "plain"],
  ["textStyle", false, "plain"],
  ["selectedAudioInput", null, "default"],
  ["textInsertionMethod", "by_character", "by_character"],
  ["restoreClipboard", false, false],
  ["autoStart", null, true],
  ["disableMicInput", true, true],
  ["dictationTargetLanguage", "de", "de"],
])("stored %s %j reads as %j", async (key, stored, expected) => {
  shell.signIn({ organizationId: "o-read" });
  shell.file("o-read-settings.json").data.clear();
  shell.file("o-read-settings.json").data.set(key, stored);
  expect((await loadDesktopAppSettings())?.[key as keyof ReturnType<typeof defaultDesktopAppSettings>]).toEqual(expected);
});

it("a partial save writes only its keys, then sends all twelve to the back end", async () => {
  shell.signIn({ organizationId: "o-save" });
  shell.file("o-save-settings.json").data.set("restoreClipboard", false);
  const snippets = [{ id: "s1", value: "brb", replacement: "be right back" }];
  await saveDesktopAppSettings({ snippets, unknownKey: 1 } as never);
  expect(shell.file("o-save-settings.json").saved).toEqual({ restoreClipboard: false, snippets });
  const [push] = shell.requestsTo("/api/v1/user/settings/desktop");
  expect(push.method).toBe("POST");
  const sent = JSON.parse(JSON.parse(push.body!).desktop_app_settings);
  expect(Object.keys(sent)).toEqual([...DESKTOP_APP_SETTINGS_KEYS]);
  expect(sent).toMatchObject({ snippets, restoreClipboard: false, textStyle: "plain" });
});

it("a save with push false sends nothing, and a failed push keeps the local save", async () => {
  shell.signIn({ organizationId: "o-push" });
  await saveDesktopAppSettings({ textStyle: "formal" }, false);
  expect(shell.requests).toEqual([]);
  shell.http = () => {
    throw new Error("offline");
  };
  await saveDesktopAppSettings({ textStyle: "casual" });
  expect(shell.file("o-push-settings.json").saved).toEqual({ textStyle: "casual" });
  expect(errors).toContain("Unexpected error:");
});

it("without a selected organization nothing is read or written", async () => {
  expect(await loadDesktopAppSettings()).toBeNull();
  await saveDesktopAppSettings({ textStyle: "formal" });
  expect(errors).toEqual(["[SETTINGS]: No store returned, cannot load settings", "[SETTINGS]: No store returned, cannot save settings"]);
  expect([...shell.files.keys()]).toEqual([]);
});

it.each(["..", "../other", "a/b", "a\\b", ""])("an id %j never names a settings file", async (id) => {
  shell.signIn({ organizationId: id, userId: id });
  expect(await getOrganizationStore()).toBeNull();
  expect(await getUserStore()).toBeNull();
  expect(shell.bridge.callsOf("plugin:store|load")).toEqual([]);
});
