// Shared set-up of the unit tests: a clean DOM between tests and the browser features jsdom lacks
// but the component library needs.
import { notifications } from "@mantine/notifications";
import { cleanup, configure } from "@testing-library/react";
import { afterEach, vi } from "vitest";

// Lazily loaded screens and the component library render slowly when every test file runs at
// once; waits fail loudly after this long.
configure({ asyncUtilTimeout: 5000 });

afterEach(() => {
  cleanup();
  // The notification stack is one store per page; start every test with it empty.
  notifications.clean();
  notifications.cleanQueue();
});

if (!window.matchMedia) {
  Object.defineProperty(window, "matchMedia", {
    configurable: true,
    writable: true,
    value: vi.fn((query: string) => ({
      matches: false,
      media: query,
      onchange: null,
      addListener: () => {},
      removeListener: () => {},
      addEventListener: () => {},
      removeEventListener: () => {},
      dispatchEvent: () => false,
    })),
  });
}

class NoopResizeObserver {
  observe() {}
  unobserve() {}
  disconnect() {}
}
if (!("ResizeObserver" in window)) Object.defineProperty(window, "ResizeObserver", { value: NoopResizeObserver, configurable: true });
if (!Element.prototype.scrollIntoView) Element.prototype.scrollIntoView = () => {};

// jsdom has no 2-D canvas (it logs "not implemented" for every call); drawing code sees none.
HTMLCanvasElement.prototype.getContext = (() => null) as typeof HTMLCanvasElement.prototype.getContext;
