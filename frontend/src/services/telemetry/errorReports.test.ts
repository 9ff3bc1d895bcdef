import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../platform/fakeBridge";

afterEach(removeFakeBridge);

// The bridge's on/off flag lives for the page, so each case loads the module afresh.
async function freshModule() {
  vi.resetModules();
  return import("./errorReports");
}

const transportOptions = { url: "https://localhost/api/0/envelope/", recordDroppedEvent: () => {} } as never;

describe("error-report bridge", () => {
  it("forwards breadcrumbs with credentials masked, but never those of shell calls", async () => {
    const fake = installFakeBridge().answer("plugin:sentry|breadcrumb", null);
    const { forwardBreadcrumb } = await freshModule();
    expect(forwardBreadcrumb({ category: "fetch", data: { url: "ipc://localhost/plugin%3Astore%7Cget" } })).toBeNull();
    forwardBreadcrumb({ category: "xhr", data: { url: "http://ipc.localhost/secure_store_get" } });
    forwardBreadcrumb({ category: "console", message: "token refreshed", data: { arguments: [{ access_token: "a1" }] } });
    expect(fake.callsOf("plugin:sentry|breadcrumb")).toEqual([
      { breadcrumb: { category: "console", message: "token refreshed", data: { arguments: [{ access_token: "[redacted]" }] } } },
    ]);
  });

  it("hands envelopes to the native side, always answers success, and goes off after one failed hand-over", async () => {
    const fake = installFakeBridge();
    const { makeBridgeTransport, forwardBreadcrumb, isErrorReportBridgeOn } = await freshModule();
    vi.spyOn(console, "error").mockImplementation(() => {});
    const transport = makeBridgeTransport(transportOptions);
    const envelope = [{ event_id: "e1" }, [[{ type: "event" }, { message: "x" }]]];

    fake.answer("plugin:sentry|envelope", null);
    await expect(transport.send(envelope as never)).resolves.toMatchObject({ statusCode: 200 });
    expect(fake.callsOf("plugin:sentry|envelope")).toEqual([{ envelope: '{"event_id":"e1"}\n{"type":"event"}\n{"message":"x"}' }]);

    fake.reject("plugin:sentry|envelope", "no native client");
    await expect(transport.send(envelope as never)).resolves.toMatchObject({ statusCode: 200 });
    expect(isErrorReportBridgeOn()).toBe(false);

    fake.answer("plugin:sentry|breadcrumb", null);
    await transport.send(envelope as never);
    forwardBreadcrumb({ category: "ui.click", message: "button" });
    expect(fake.callsOf("plugin:sentry|envelope")).toHaveLength(2);
    expect(fake.callsOf("plugin:sentry|breadcrumb")).toHaveLength(0);
    vi.restoreAllMocks();
  });
});
