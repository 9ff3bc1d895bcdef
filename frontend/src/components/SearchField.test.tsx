import { act, fireEvent, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { renderWithApp } from "../test/renderWithApp";
import { SearchField } from "./SearchField";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

it("calls onChange once, 300 ms after the last keystroke, and at once when cleared", () => {
  const onChange = vi.fn();
  renderWithApp(<SearchField value="" onChange={onChange} />);
  const input = screen.getByPlaceholderText("Search");
  for (const text of ["f", "fr", "fre"]) {
    fireEvent.change(input, { target: { value: text } });
    act(() => vi.advanceTimersByTime(200));
  }
  expect(onChange).not.toHaveBeenCalled();
  expect(input).toHaveProperty("value", "fre");
  act(() => vi.advanceTimersByTime(100));
  expect(onChange.mock.calls).toEqual([["fre"]]);

  fireEvent.change(input, { target: { value: "fren" } });
  fireEvent.click(screen.getByLabelText("Clear input"));
  act(() => vi.advanceTimersByTime(1000));
  expect(onChange.mock.calls).toEqual([["fre"], [""]]);
  expect(input).toHaveProperty("value", "");
  expect(screen.queryByLabelText("Clear input")).toBeNull();
});

it("takes a new value from outside and cancels a pending call when it leaves", () => {
  const onChange = vi.fn();
  let setValue!: (v: string) => void;
  function Harness() {
    const [value, set] = useState("a");
    setValue = set;
    return <SearchField value={value} onChange={onChange} />;
  }
  const { unmount } = renderWithApp(<Harness />);
  act(() => setValue("zz"));
  const input = screen.getByDisplayValue("zz");
  fireEvent.change(input, { target: { value: "zzz" } });
  unmount();
  act(() => vi.advanceTimersByTime(1000));
  expect(onChange).not.toHaveBeenCalled();
});
