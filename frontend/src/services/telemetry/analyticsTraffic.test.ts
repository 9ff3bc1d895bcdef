// The real analytics client, its requests caught where they leave the page: it sends nothing on
// its own (no remote settings, no flags), only the events it is asked to send.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { settings } from "../../config/settings";

const sent: string[] = [];

beforeEach(() => {
  sent.length = 0;
  vi.useFakeTimers();
  // The client compresses a batch with the native stream when there is one, which does not run
  // under fake timers; without it, it compresses in the same task.
  vi.stubGlobal("CompressionStream", undefined);
  vi.stubGlobal(
    "fetch",
    vi.fn(async (input: RequestInfo | URL) => {
      sent.push(String(input instanceof Request ? input.url : input));
      return new Response("{}", { status: 200, headers: { "Content-Type": "application/json" } });
    }),
  );
  vi.spyOn(XMLHttpRequest.prototype, "open").mockImplementation((_method: string, url: string | URL) => void sent.push(String(url)));
  vi.spyOn(XMLHttpRequest.prototype, "send").mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("analytics client traffic", () => {
  it("asks the service for nothing at start, and sends the events it is given", async () => {
    const { initAnalytics, trackEvent, AnalyticsEvent } = await import("./analytics");
    await initAnalytics();
    // Past the client's start requests and several flushes of its event queue (every 3 s).
    await vi.advanceTimersByTimeAsync(10_000);
    expect(sent.filter((url) => url.startsWith(settings.analyticsHost))).toEqual([]);

    trackEvent(AnalyticsEvent.APP_INSTALL, { organizationId: "org-1" });
    await vi.advanceTimersByTimeAsync(10_000);
    const analytics = sent.filter((url) => url.startsWith(settings.analyticsHost));
    expect(analytics.length).toBeGreaterThan(0);
    expect(analytics.every((url) => new URL(url).pathname.startsWith("/e/"))).toBe(true);
  });
});
