import { renderHook, waitFor } from "@testing-library/react";
import { expect, it } from "vitest";
import { useFullControls } from "./useFullControls";

it("fetches the full form's controls only when wanted, and gives them to later title bars at their first render", async () => {
  const { result, rerender } = renderHook(({ wanted }) => useFullControls(wanted), { initialProps: { wanted: false } });
  await new Promise((resolve) => setTimeout(resolve, 0));
  expect(result.current).toBeNull();
  rerender({ wanted: true });
  await waitFor(() => expect(result.current?.SignInButton).toBeTypeOf("function"));
  expect(renderHook(() => useFullControls(true)).result.current).toBe(result.current);
});
