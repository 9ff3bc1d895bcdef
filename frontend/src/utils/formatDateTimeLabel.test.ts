import { expect, it } from "vitest";
import { formatDateTimeLabel } from "./formatDateTimeLabel";

it.each([
  [new Date(2026, 2, 5, 14, 7), "Mar 5, 2026 · 2:07 PM"],
  [new Date(2025, 11, 31, 0, 0).getTime(), "Dec 31, 2025 · 12:00 AM"],
  ["not a time", ""],
])("%s reads %s", (time, label) => {
  expect(formatDateTimeLabel(time)).toBe(label);
});
