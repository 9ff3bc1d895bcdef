import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FRAME_MS } from "./frequencyBands";
import { frameLimiter } from "./frameLimiter";

beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame", "performance"] }));
afterEach(() => vi.useRealTimers());

describe("frameLimiter", () => {
  it("draws a frame loop at most 30 times a second, each with the time since the last", () => {
    const elapsed: number[] = [];
    const frames = frameLimiter(30, (ms) => {
      elapsed.push(ms);
      frames.request();
    });
    frames.request();
    vi.advanceTimersByTime(1000);
    frames.stop();
    expect(elapsed.length).toBeGreaterThanOrEqual(15);
    expect(elapsed.length).toBeLessThanOrEqual(31);
    expect(elapsed[0]).toBe(FRAME_MS);
    for (const ms of elapsed.slice(1)) expect(ms).toBeGreaterThanOrEqual(1000 / 30 - 1);
  });

  it("asks for one frame however often it is asked, starts afresh after a rest, and draws nothing once stopped", () => {
    const elapsed: number[] = [];
    const frames = frameLimiter(30, (ms) => elapsed.push(ms));
    frames.request();
    frames.request();
    vi.advanceTimersByTime(20);
    expect(elapsed).toEqual([FRAME_MS]);

    vi.advanceTimersByTime(500);
    frames.rest();
    frames.request();
    vi.advanceTimersByTime(20);
    expect(elapsed).toEqual([FRAME_MS, FRAME_MS]);

    frames.request();
    frames.stop();
    vi.advanceTimersByTime(200);
    expect(elapsed).toHaveLength(2);
  });
});
