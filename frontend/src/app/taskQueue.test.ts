import { describe, expect, it, vi } from "vitest";
import { installTaskQueue, postTask } from "./taskQueue";

const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the page's task queue", () => {
  it("runs tasks after the current one, in the order posted, one message each", async () => {
    const ran: string[] = [];
    postTask(() => ran.push("first"));
    postTask(() => {
      ran.push("second");
      postTask(() => ran.push("posted by the second"));
    });
    postTask(() => ran.push("third"));
    expect(ran).toEqual([]);
    await vi.waitFor(() => expect(ran).toEqual(["first", "second", "third", "posted by the second"]));
  });

  it("leaves other messages to their listeners and runs nothing for them", async () => {
    const task = vi.fn();
    const other = vi.fn();
    window.addEventListener("message", other);
    window.postMessage("someone else's message", "*");
    await vi.waitFor(() => expect(other).toHaveBeenCalledTimes(1));
    await settled();
    expect(task).not.toHaveBeenCalled();
    postTask(task);
    await vi.waitFor(() => expect(task).toHaveBeenCalledTimes(1));
    // The queue's own message stops at its listener.
    expect(other).toHaveBeenCalledTimes(1);
    window.removeEventListener("message", other);
  });

  it("becomes the page's setImmediate only where there is none", () => {
    const page = globalThis as { setImmediate?: unknown };
    const own = page.setImmediate;
    try {
      installTaskQueue();
      expect(page.setImmediate).toBe(own);
      delete page.setImmediate;
      installTaskQueue();
      expect(page.setImmediate).toBe(postTask);
    } finally {
      page.setImmediate = own;
    }
  });
});
