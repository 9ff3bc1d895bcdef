import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { FIRST_SLICE_ROWS, useRowSlices } from "./useRowSlices";

const page = (name: string, n = 30) => Array.from({ length: n }, (_, i) => `${name}${i}`);

beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] }));
afterEach(() => vi.useRealTimers());

it("puts the first page in whole and a later one in two steps, the first rows first", async () => {
  const first = page("a");
  const { result, rerender } = renderHook(({ records }) => useRowSlices(records), { initialProps: { records: first } });
  expect(result.current.shown).toBe(first);

  const second = page("b");
  rerender({ records: second });
  expect(result.current.shown).toEqual(second.slice(0, FIRST_SLICE_ROWS));
  // A third page before the rest of the second went in: its own first rows, never a mix.
  const third = page("c");
  rerender({ records: third });
  expect(result.current.shown).toEqual(third.slice(0, FIRST_SLICE_ROWS));
  await act(async () => vi.runAllTimersAsync());
  expect(result.current.shown).toBe(third);

  // A short page goes in whole at once.
  const short = page("d", 3);
  rerender({ records: short });
  expect(result.current.shown).toBe(short);
});

it("with firstInTwoSteps puts the first page in two steps too", async () => {
  const first = page("a");
  const { result } = renderHook(({ records }) => useRowSlices(records, { firstInTwoSteps: true }), { initialProps: { records: first } });
  expect(result.current.shown).toEqual(first.slice(0, FIRST_SLICE_ROWS));
  await act(async () => vi.runAllTimersAsync());
  expect(result.current.shown).toBe(first);
});

it("puts the rest in `step` rows a frame, the first rows first", async () => {
  const first = page("a", 20);
  const { result } = renderHook(({ records }) => useRowSlices(records, { firstInTwoSteps: true, first: 4, step: 7 }), { initialProps: { records: first } });
  expect(result.current.shown).toEqual(first.slice(0, 4));
  for (const count of [11, 18]) {
    await act(async () => vi.advanceTimersByTimeAsync(20));
    expect(result.current.shown).toEqual(first.slice(0, count));
  }
  await act(async () => vi.runAllTimersAsync());
  expect(result.current.shown).toBe(first);
});

it("keeps the rows shown so far when the same page's records change", async () => {
  const first = page("a", 20);
  const { result, rerender } = renderHook(({ records, at }) => useRowSlices(records, { firstInTwoSteps: true, first: 4, step: 7, page: at }), { initialProps: { records: first, at: "1" } });
  for (let frame = 0; frame < 3; frame++) await act(async () => vi.advanceTimersByTimeAsync(20));
  expect(result.current.shown).toBe(first);
  const again = page("a", 21);
  rerender({ records: again, at: "1" });
  expect(result.current.shown).toBe(again);
  const next = page("b", 20);
  rerender({ records: next, at: "2" });
  expect(result.current.shown).toEqual(next.slice(0, 4));
});
