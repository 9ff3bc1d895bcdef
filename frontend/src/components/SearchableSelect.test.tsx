import { fireEvent, screen, waitFor } from "@testing-library/react";
import { expect, it, vi } from "vitest";
import { renderWithApp } from "../test/renderWithApp";
import { SearchableSelect } from "./SearchableSelect";

const OPTIONS = [
  { value: "en", label: "English (en)" },
  { value: "de", label: "German (de)" },
  { value: "fr", label: "French (fr)" },
];

it("filters by value or label ignoring case, chooses, closes and forgets the search", async () => {
  const onChange = vi.fn();
  renderWithApp(<SearchableSelect aria-label="Target" value="en" onChange={onChange} options={OPTIONS} searchable searchPlaceholder="Search languages..." emptyMessage="No languages found" />);
  const field = screen.getByLabelText("Target");
  expect(field.textContent).toContain("English (en)");
  fireEvent.click(field);
  const search = await screen.findByPlaceholderText("Search languages...");
  fireEvent.change(search, { target: { value: "GER" } });
  const shown = () => [...document.querySelectorAll("[data-combobox-option]")].map((e) => e.textContent);
  expect(shown()).toEqual(["German (de)"]);
  fireEvent.change(search, { target: { value: "FR" } });
  expect(shown()).toEqual(["French (fr)"]);
  fireEvent.change(search, { target: { value: "xyz" } });
  expect(screen.getByText("No languages found")).toBeTruthy();
  fireEvent.change(search, { target: { value: "de" } });
  fireEvent.click(screen.getByText("German (de)"));
  expect(onChange).toHaveBeenCalledWith("de");
  // Closing clears the search, so the next opening lists every option again.
  await waitFor(() => expect((search as HTMLInputElement).value).toBe(""));
  fireEvent.click(field);
  await waitFor(() => expect(shown()).toHaveLength(3));
});

it("shows the placeholder without a choice and never opens while disabled", () => {
  renderWithApp(<SearchableSelect aria-label="Source" value={null} onChange={vi.fn()} options={OPTIONS} disabled />);
  const field = screen.getByLabelText("Source");
  expect(field.textContent).toContain("Select");
  fireEvent.click(field);
  expect(screen.queryByText("German (de)")).toBeNull();
});
