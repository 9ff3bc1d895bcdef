import { act, fireEvent, render } from "@testing-library/react";
import { expect, it } from "vitest";
import { useStickToBottom } from "./useStickToBottom";

function Area({ lines }: { lines: number }) {
  const { viewportRef, handleScroll } = useStickToBottom([lines]);
  return <div data-testid="area" ref={viewportRef} onScroll={handleScroll} />;
}

// jsdom lays nothing out: the area is 100 px high and each line 20 px.
function sized(el: HTMLElement, lines: () => number) {
  Object.defineProperty(el, "clientHeight", { configurable: true, get: () => 100 });
  Object.defineProperty(el, "scrollHeight", { configurable: true, get: () => lines() * 20 });
}

it("follows new content at the bottom, stops when scrolled up over 50 px, resumes at the bottom", () => {
  let lines = 10;
  const view = render(<Area lines={lines} />);
  const area = view.getByTestId("area");
  sized(area, () => lines);
  const grow = (n: number) => {
    lines = n;
    view.rerender(<Area lines={lines} />);
  };

  grow(20);
  expect(area.scrollTop).toBe(400);

  area.scrollTop = 240; // 60 px above the bottom
  fireEvent.scroll(area);
  grow(30);
  expect(area.scrollTop).toBe(240);

  area.scrollTop = 460; // 40 px above the bottom still counts as there
  fireEvent.scroll(area);
  act(() => grow(40));
  expect(area.scrollTop).toBe(800);
});
