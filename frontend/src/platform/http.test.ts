import { afterEach, describe, expect, it } from "vitest";
import { base64ToBytes, bytesToBase64 } from "./base64";
import type { FakeBridge } from "./fakeBridge";
import { installFakeBridge, removeFakeBridge } from "./fakeBridge";
import { fetch } from "./http";

afterEach(removeFakeBridge);

interface SentRequest {
  method: string;
  url: string;
  headers: [string, string][];
  body: string | null;
}

// Scripts one request whose body arrives in the given messages after fetch_read_body is called.
function scriptResponse(fake: FakeBridge, status: number, messages: Array<{ data: string } | { end: true } | { error: string }>) {
  fake.answer("plugin:http|fetch", 7);
  fake.answer("plugin:http|fetch_send", { status, statusText: "OK", url: "https://api.example/final", headers: [["content-type", "text/plain"]] });
  fake.answer("plugin:http|fetch_read_body", (p: unknown) => {
    const { onChunk } = p as { onChunk: { __quorelChannel: number } };
    queueMicrotask(() => messages.forEach((m) => fake.channelMessage(onChunk.__quorelChannel, m)));
    return null;
  });
  fake.answer("plugin:http|fetch_cancel", null);
}

describe("http fetch", () => {
  it("sends method, headers and a binary body byte for byte", async () => {
    const fake = installFakeBridge();
    scriptResponse(fake, 200, [{ end: true }]);
    const bytes = new Uint8Array([0, 255, 128, 10, 13, 0]);
    await fetch("https://api.example/upload", { method: "PUT", headers: { "X-Os": "linux" }, body: bytes });
    const [sent] = fake.callsOf("plugin:http|fetch") as SentRequest[];
    expect(sent.method).toBe("PUT");
    expect(sent.url).toBe("https://api.example/upload");
    expect(sent.headers).toContainEqual(["x-os", "linux"]);
    expect([...base64ToBytes(sent.body!)]).toEqual([...bytes]);
  });

  it("streams the body chunk by chunk into a standard Response", async () => {
    const fake = installFakeBridge();
    const enc = new TextEncoder();
    scriptResponse(fake, 201, [{ data: bytesToBase64(enc.encode("héllo ")) }, { data: bytesToBase64(enc.encode("wörld")) }, { end: true }]);
    const response = await fetch("https://api.example/x");
    expect(response.status).toBe(201);
    expect(response.url).toBe("https://api.example/final");
    expect(response.headers.get("Content-Type")).toBe("text/plain");
    expect(await response.text()).toBe("héllo wörld");
  });

  it.each([
    ["one message", [4096]],
    ["many small messages", Array(64).fill(64)],
    ["uneven messages", [1, 4000, 95]],
  ])("hands over every byte value exactly, the body in %s", async (_, sizes) => {
    const bytes = Uint8Array.from({ length: 4096 }, (_, i) => (i * 131 + (i >> 8)) & 0xff);
    const messages: Array<{ data: string } | { end: true }> = [];
    let at = 0;
    for (const size of sizes) {
      messages.push({ data: bytesToBase64(bytes.subarray(at, at + size)) });
      at += size;
    }
    scriptResponse(installFakeBridge(), 200, [...messages, { end: true }]);
    const response = await fetch("https://api.example/bytes");
    expect(new Uint8Array(await response.arrayBuffer())).toEqual(bytes);
  });

  it("lets a reader cancel after the last bytes of a large body arrived without an error", async () => {
    const fake = installFakeBridge();
    const large = new Uint8Array(1024 * 1024).fill(7);
    scriptResponse(fake, 200, [{ data: bytesToBase64(large) }, { end: true }]);
    const reader = (await fetch("https://api.example/x")).body!.getReader();
    expect((await reader.read()).value!.length).toBe(large.length);
    // The body's end reaches the reader in a task of its own: the reader can cancel before it.
    await reader.cancel();
    expect(await reader.read()).toEqual({ done: true, value: undefined });
    await new Promise((resolve) => setTimeout(resolve, 0));
    // The request had already ended: nothing to cancel on the native side.
    expect(fake.callsOf("plugin:http|fetch_cancel")).toEqual([]);
  });

  it("fails the body stream when the native side reports an error mid-body", async () => {
    const fake = installFakeBridge();
    scriptResponse(fake, 200, [{ data: bytesToBase64(new Uint8Array([1])) }, { error: "connection reset" }]);
    const response = await fetch("https://api.example/x");
    await expect(response.text()).rejects.toThrow("connection reset");
  });

  it("rejects with the native text when the host is not allowed", async () => {
    const fake = installFakeBridge();
    fake.reject("plugin:http|fetch", "url not allowed on the configured scope: https://evil.example/");
    await expect(fetch("https://evil.example/")).rejects.toThrow("url not allowed on the configured scope");
  });

  it("gives a null body for 204 and releases the request", async () => {
    const fake = installFakeBridge();
    scriptResponse(fake, 204, []);
    const response = await fetch("https://api.example/x", { method: "DELETE" });
    expect(response.body).toBeNull();
    expect(fake.callsOf("plugin:http|fetch_cancel")).toEqual([{ rid: 7 }]);
  });

  it("cancels the native request when aborted while waiting for the head", async () => {
    const fake = installFakeBridge();
    fake.answer("plugin:http|fetch", 9);
    fake.answer("plugin:http|fetch_send", () => new Promise(() => {}));
    fake.answer("plugin:http|fetch_cancel", null);
    const controller = new AbortController();
    const pending = fetch("https://api.example/slow", { signal: controller.signal });
    await expect.poll(() => fake.callsOf("plugin:http|fetch_send").length).toBe(1);
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    expect(fake.callsOf("plugin:http|fetch_cancel")).toEqual([{ rid: 9 }]);
  });
});
