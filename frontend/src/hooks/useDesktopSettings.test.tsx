import { act, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { Provider } from "react-redux";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { makeStore, type AppStore } from "../state/store";
import { setSelectedOrganizationId } from "../state/userStore";
import { FakeShell, json } from "../test/fakeShell";
import { useDesktopSettings } from "./useDesktopSettings";

let shell: FakeShell;
beforeEach(() => {
  shell = new FakeShell();
  shell.http = () => json(200, {});
  for (const level of ["debug", "info", "warn", "log", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

// Two components of one page (two sections) using the hook side by side.
function renderTwo(organizationId: string | null) {
  if (organizationId) shell.signIn({ organizationId });
  const store: AppStore = makeStore();
  store.dispatch(setSelectedOrganizationId(organizationId));
  const wrapper = ({ children }: { children: ReactNode }) => <Provider store={store}>{children}</Provider>;
  const view = renderHook(() => ({ a: useDesktopSettings(), b: useDesktopSettings() }), { wrapper });
  return { ...view, store };
}

const file = (org: string) => shell.file(`${org}-settings.json`);

it("reads the file once for every user on the page and follows changes made elsewhere", async () => {
  file("o-once").data.set("textStyle", "formal");
  const { result } = renderTwo("o-once");
  expect(result.current.a.isLoaded).toBe(false);
  await waitFor(() => expect(result.current.a.status).toBe("ready"));
  expect(result.current.b.settings.textStyle).toBe("formal");
  const reads = shell.bridge.callsOf("plugin:store|get").length;
  expect(reads).toBe(12);

  // Another window (or the cloud copy) writes the file: both users see it without a new read.
  act(() => shell.writeElsewhere("o-once-settings.json", "textStyle", "casual"));
  expect(result.current.a.settings.textStyle).toBe("casual");
  expect(result.current.b.settings.textStyle).toBe("casual");

  // One section saves: the other shows it at once, and the file holds it.
  await act(async () => expect(await result.current.a.save({ restoreClipboard: false })).toBe(true));
  expect(result.current.b.settings.restoreClipboard).toBe(false);
  expect(file("o-once").saved).toMatchObject({ restoreClipboard: false });
  expect(shell.bridge.callsOf("plugin:store|get").length).toBeGreaterThan(reads); // the push reads the whole settings
});

it("after an organization switch nothing is loaded until the new organization's values are read", async () => {
  file("o-first").data.set("textInsertionMethod", "by_character");
  file("o-second").data.set("textInsertionMethod", "clipboard");
  const { result, store } = renderTwo("o-first");
  await waitFor(() => expect(result.current.a.settings.textInsertionMethod).toBe("by_character"));

  shell.secure.set("selected_organization_id", "o-second");
  act(() => void store.dispatch(setSelectedOrganizationId("o-second")));
  // The very first render for the new organization neither shows nor offers the old values.
  expect(result.current.a.organizationId).toBe("o-second");
  expect(result.current.a.isLoaded).toBe(false);
  expect(result.current.a.settings.textInsertionMethod).toBe("clipboard");
  await waitFor(() => expect(result.current.a.status).toBe("ready"));

  await act(async () => void (await result.current.a.save({ textStyle: "formal" })));
  expect(file("o-second").saved).toMatchObject({ textStyle: "formal" });
  expect(file("o-first").saved).toBeUndefined();
});

it("a failed save answers false and shows the stored value again, leaving nothing unsaved in the file", async () => {
  file("o-fail").data.set("speakerDiarization", true);
  const { result } = renderTwo("o-fail");
  await waitFor(() => expect(result.current.a.isLoaded).toBe(true));
  shell.bridge.reject("plugin:store|save", "disk full");

  let answer: boolean | undefined;
  await act(async () => void (answer = await result.current.a.save({ speakerDiarization: false, snippets: [] })));
  expect(answer).toBe(false);
  expect(result.current.b.settings.speakerDiarization).toBe(true);
  expect(file("o-fail").data.get("speakerDiarization")).toBe(true);
  expect(file("o-fail").data.has("snippets")).toBe(false);
  expect(shell.requestsTo("/api/v1/user/settings/desktop")).toEqual([]);
});

it("without a selected organization the defaults show, usable, and a save reports failure", async () => {
  const { result } = renderTwo(null);
  expect(result.current.a).toMatchObject({ organizationId: null, status: "unavailable", isLoaded: true });
  expect(result.current.a.settings.autoStart).toBe(true);
  expect(await result.current.a.save({ autoStart: false })).toBe(false);
  expect(shell.files.size).toBe(0);
});
