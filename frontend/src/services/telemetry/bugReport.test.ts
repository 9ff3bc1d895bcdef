import { afterEach, describe, expect, it, vi } from "vitest";
import { base64ToBytes, bytesToBase64 } from "../../platform/base64";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../platform/fakeBridge";
import { buildFeedbackEnvelope, parseErrorReportAddress, sendBugReport } from "./bugReport";

afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

describe("parseErrorReportAddress", () => {
  it("forms the envelope endpoint from the address", () => {
    const address = parseErrorReportAddress("https://0123456789abcdef0123456789abcdef@o1.ingest.example/42");
    expect(address.endpoint).toBe("https://o1.ingest.example/api/42/envelope/?sentry_key=0123456789abcdef0123456789abcdef&sentry_version=7");
    expect(address.endpointBase).not.toContain("0123456789abcdef");
  });

  it.each(["", "ftp://k@h/1", "https://h/1", "https://k@h/abc", "https://k@h/1/extra", "https://k@h"])("refuses %j", (dsn) => {
    expect(() => parseErrorReportAddress(dsn)).toThrow("Invalid DSN");
  });
});

it("builds three lines with one event id and leaves out a missing associated event", () => {
  const now = new Date("2025-03-01T10:00:00.500Z");
  const lines = buildFeedbackEnvelope({ name: "Ana", email: "ana@example.com", message: "Crash" }, "dsn", "ab".repeat(16), now);
  const [header, item, body] = lines.map((l) => JSON.parse(l));
  expect(header).toEqual({ event_id: "ab".repeat(16), sent_at: "2025-03-01T10:00:00.500Z", dsn: "dsn" });
  expect(item).toEqual({ type: "feedback" });
  expect(body.event_id).toBe(header.event_id);
  expect(body.timestamp).toBe(1740823200.5);
  expect(body.contexts.feedback).toEqual({ contact_email: "ana@example.com", message: "Crash", name: "Ana" });
});

function scriptAnswer(fake: FakeBridge, status: number, text: string) {
  fake.answer("plugin:http|fetch", 1);
  fake.answer("plugin:http|fetch_send", { status, statusText: "", url: "u", headers: [] });
  fake.answer("plugin:http|fetch_read_body", (p: unknown) => {
    const id = (p as { onChunk: { __quorelChannel: number } }).onChunk.__quorelChannel;
    queueMicrotask(() => {
      fake.channelMessage(id, { data: bytesToBase64(new TextEncoder().encode(text)) });
      fake.channelMessage(id, { end: true });
    });
    return null;
  });
}

describe("sendBugReport", () => {
  it("posts the envelope through the HTTP facility and returns its event id", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    const fake = installFakeBridge();
    scriptAnswer(fake, 200, "{}");
    const id = await sendBugReport({ name: "Ana", email: "ana@example.com", message: "It froze", associatedEventId: "e0" });
    expect(id).toMatch(/^[0-9a-f]{32}$/);
    const [sent] = fake.callsOf("plugin:http|fetch") as Array<{ method: string; url: string; body: string }>;
    expect(sent.method).toBe("POST");
    expect(sent.url).toBe("http://127.0.0.1:47805/api/1/envelope/?sentry_key=publickey&sentry_version=7");
    const lines = new TextDecoder().decode(base64ToBytes(sent.body)).split("\n");
    expect(lines).toHaveLength(3);
    expect(JSON.parse(lines[2]).contexts.feedback.associated_event_id).toBe("e0");
    expect(JSON.parse(lines[0]).event_id).toBe(id);
  });

  it("fails with the status and text of a refused report", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    const fake = installFakeBridge();
    scriptAnswer(fake, 429, "slow down");
    await expect(sendBugReport({ name: "a", email: "a@b.c", message: "m" })).rejects.toThrow("Failed to send feedback: 429 slow down");
  });
});
