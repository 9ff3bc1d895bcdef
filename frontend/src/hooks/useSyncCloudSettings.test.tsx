import { renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { Provider } from "react-redux";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { makeStore } from "../state/store";
import { setSelectedOrganizationId } from "../state/userStore";
import { FakeShell, json } from "../test/fakeShell";
import { membership, userInfo } from "../test/renderWithApp";
import { useSyncCloudSettings } from "./useSyncCloudSettings";

let shell: FakeShell;
let errors: unknown[][];
beforeEach(() => {
  shell = new FakeShell();
  errors = [];
  for (const level of ["debug", "info", "warn", "log"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation((...args: unknown[]) => void errors.push(args));
  shell.bridge.answer("get_text_styles", [{ id: "c-1", name: "Mine", prompt: "p", color: "#000" }]);
});
afterEach(() => vi.restoreAllMocks());

function sync(organizationId: string, cloud: unknown) {
  shell.signIn({ organizationId });
  const text = typeof cloud === "string" ? cloud : JSON.stringify(cloud);
  shell.http = () => json(200, userInfo([membership(organizationId)], { settings: { desktop_app_settings: text } }));
  const store = makeStore();
  store.dispatch(setSelectedOrganizationId(organizationId));
  const wrapper = ({ children }: { children: ReactNode }) => <Provider store={store}>{children}</Provider>;
  return renderHook(() => useSyncCloudSettings(), { wrapper });
}

const saved = (organizationId: string) => shell.file(`${organizationId}-settings.json`).saved;

it.each<[string, string, string]>([
  ["a custom style that exists here is kept", "c-1", "c-1"],
  ["a built-in style is kept", "formal", "formal"],
  ["a style on no list becomes the default", "c-gone", "plain"],
])("%s", async (name, textStyle, expected) => {
  const org = `o-style-${expected}-${name.length}`;
  sync(org, { textStyle, autoStart: false });
  await waitFor(() => expect(saved(org)).toEqual({ textStyle: expected, autoStart: false }));
  // Written with push off: nothing goes back to the back end.
  expect(shell.requestsTo("/api/v1/user/settings/desktop")).toEqual([]);
});

it("leaves out keys of the wrong type or over their limits, keeping the file's own values", async () => {
  shell.file("o-check-settings.json").data.set("restoreClipboard", false);
  sync("o-check", {
    languageHints: ["en", "de"],
    restoreClipboard: "no",
    textInsertionMethod: "shout",
    context: { terms: [], general: [], text: "x".repeat(6000) },
    snippets: Array.from({ length: 51 }, (_, i) => ({ id: `s${i}`, value: "v", replacement: "r" })),
    dictationTargetLanguage: null,
    speakerDiarization: false,
  });
  await waitFor(() => expect(saved("o-check")).toEqual({ restoreClipboard: false, languageHints: ["en", "de"], dictationTargetLanguage: null, speakerDiarization: false }));
});

it("applies the copy once per organization and page", async () => {
  const first = sync("o-once", { textStyle: "casual" });
  await waitFor(() => expect(saved("o-once")).toEqual({ textStyle: "casual" }));
  first.unmount();
  // A run that goes on to save asks the secure store for the organization at once.
  const organizationReads = () => (shell.bridge.callsOf("secure_store_get") as { key: string }[]).filter((c) => c.key === "selected_organization_id").length;
  const before = organizationReads();
  sync("o-once", { textStyle: "formal" });
  await waitFor(() => {
    expect(shell.requestsTo("/api/v1/user/info")).toHaveLength(2);
    expect(shell.bridge.callsOf("get_text_styles")).toHaveLength(2);
  });
  expect(organizationReads()).toBe(before);
  expect(saved("o-once")).toEqual({ textStyle: "casual" });
});

it.each([["not JSON", "{oops"], ["not an object", "[1,2]"]])("a copy that is %s is logged and writes nothing", async (_name, text) => {
  const org = `o-bad-${text.length}`;
  sync(org, text);
  await waitFor(() => expect(errors.map((e) => e[0])).toContain("[useSyncCloudSettings]: Failed to parse settings response"));
  expect(saved(org)).toBeUndefined();
});
