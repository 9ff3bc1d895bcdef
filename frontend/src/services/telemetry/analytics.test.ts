import { beforeEach, describe, expect, it, vi } from "vitest";

const client = vi.hoisted(() => ({ init: vi.fn(), register: vi.fn(), capture: vi.fn() }));
vi.mock("posthog-js", () => ({ default: client }));

describe("analytics start", () => {
  beforeEach(() => vi.clearAllMocks());

  it("loads the client once however often it is started, and delivers events raised before", async () => {
    const { initAnalytics, trackEvent, AnalyticsEvent } = await import("./analytics");
    trackEvent(AnalyticsEvent.APP_INSTALL, { organizationId: "org-1" });
    expect(client.capture).not.toHaveBeenCalled();
    // A strict-mode page runs its first effect twice.
    await Promise.all([initAnalytics(), initAnalytics()]);
    await initAnalytics();
    expect(client.init).toHaveBeenCalledTimes(1);
    expect(client.capture).toHaveBeenCalledTimes(1);
    expect(client.capture).toHaveBeenCalledWith("desktop_app_install", expect.objectContaining({ organizationId: "org-1" }));
  });
});
