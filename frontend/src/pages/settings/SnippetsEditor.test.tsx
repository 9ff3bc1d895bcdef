import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../platform/fakeBridge";
import { fakeNativeState, type NativeState } from "../../test/fakeNativeState";
import { membership, renderWithApp, userInfo } from "../../test/renderWithApp";
import { SnippetsEditor } from "./SnippetsEditor";

let bridge: FakeBridge;
let native: NativeState;
beforeEach(() => {
  for (const level of ["debug", "info", "warn", "log", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

function setup(count: number) {
  bridge = installFakeBridge();
  const snippets = Array.from({ length: count }, (_, i) => ({ id: `s${i}`, value: `v${i}`, replacement: `r${i}` }));
  native = fakeNativeState(bridge, { organizationId: "o1", settings: { snippets } });
  bridge.answer("plugin:http|fetch", () => {
    throw "offline";
  });
  const user = { isOnboarding: false, isTalveraOnboarding: false, isTranslatorOnboarding: false, isVoiceTypingOnboarding: false, info: userInfo([membership("o1")]), selectedOrganizationId: "o1" };
  renderWithApp(<SnippetsEditor />, { state: { user } });
}

const stored = () => native.files.get("o1-settings.json")!.get("snippets") as { id: string; value: string; replacement: string }[];

it("with 50 snippets nothing can be added, but a snippet can still be edited in its place", async () => {
  setup(50);
  expect(await screen.findByText("50/50 snippets")).toBeTruthy();
  expect((screen.getByRole("button", { name: "Add Snippet" }) as HTMLButtonElement).disabled).toBe(true);
  fireEvent.change(screen.getByPlaceholderText("Search snippets"), { target: { value: "nothing like this" } });
  expect(screen.getByText("No snippets match your search.")).toBeTruthy();
  expect(screen.queryByRole("button", { name: /^Create / })).toBeNull();

  fireEvent.change(screen.getByPlaceholderText("Search snippets"), { target: { value: "" } });
  fireEvent.click(screen.getByRole("button", { name: "Edit v7" }));
  const dialog = await screen.findByRole("dialog", { name: "Edit Snippet" });
  fireEvent.change(within(dialog).getByLabelText("Replacement"), { target: { value: "Line one\nLine two" } });
  fireEvent.click(within(dialog).getByRole("button", { name: "Save Changes" }));
  await waitFor(() => expect(stored()[7]).toEqual({ id: "s7", value: "v7", replacement: "Line one\nLine two" }));
  expect(stored()).toHaveLength(50);
});

it("a search that finds nothing offers a snippet with the query as its value, stored trimmed", async () => {
  setup(1);
  fireEvent.change(await screen.findByPlaceholderText("Search snippets"), { target: { value: " brb " } });
  fireEvent.click(screen.getByRole("button", { name: 'Create " brb " snippet' }));
  const dialog = await screen.findByRole("dialog", { name: "Add new Snippet" });
  expect((within(dialog).getByLabelText("Snippet") as HTMLInputElement).value).toBe(" brb ");
  fireEvent.change(within(dialog).getByLabelText("Replacement"), { target: { value: "be right back" } });
  fireEvent.click(within(dialog).getByRole("button", { name: "Add Snippet" }));
  await waitFor(() => expect(stored()).toHaveLength(2));
  expect(stored()[1]).toMatchObject({ value: "brb", replacement: "be right back" });
  expect(stored()[1].id).toMatch(/^[0-9a-f-]{36}$/);
});
