import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../platform/fakeBridge";
import { setSelectedOrganizationId } from "../state/userStore";
import { fakeNativeState } from "../test/fakeNativeState";
import { renderWithApp } from "../test/renderWithApp";
import { LanguageHintsPicker } from "./LanguageHintsPicker";

afterEach(() => removeFakeBridge());

it("shows the chosen languages in list order, adds from the search and removes by a click, saving each change", async () => {
  const bridge = installFakeBridge();
  const native = fakeNativeState(bridge, { organizationId: "o1", settings: { languageHints: ["fr", "de"] } });
  bridge.answer("plugin:http|fetch", () => {
    throw "offline";
  });
  vi.spyOn(console, "error").mockImplementation(() => {});
  const onChange = vi.fn();
  const onCountChange = vi.fn();
  const { store } = renderWithApp(<LanguageHintsPicker onChange={onChange} onCountChange={onCountChange} />);
  act(() => void store.dispatch(setSelectedOrganizationId("o1")));
  await waitFor(() => expect(onCountChange).toHaveBeenCalledWith(2));
  // Shown in the order of the language list, not the stored order.
  expect(screen.getAllByRole("checkbox", { checked: true }).map((c) => c.closest("div")?.textContent)).toEqual(["French", "German"]);

  fireEvent.click(screen.getByText("Add"));
  fireEvent.change(await screen.findByPlaceholderText("Search languages"), { target: { value: "xx-none" } });
  expect(await screen.findByText("No languages found")).toBeTruthy();
  fireEvent.change(screen.getByPlaceholderText("Search languages"), { target: { value: "SPA" } });
  fireEvent.click(await screen.findByText("Spanish"));
  await waitFor(() => expect(native.files.get("o1-settings.json")?.get("languageHints")).toEqual(["fr", "de", "es"]));
  expect(onChange).toHaveBeenLastCalledWith(["fr", "de", "es"]);

  fireEvent.click(screen.getAllByText("French")[0]);
  await waitFor(() => expect(native.files.get("o1-settings.json")?.get("languageHints")).toEqual(["de", "es"]));
  expect(onCountChange).toHaveBeenLastCalledWith(2);
});
