import { afterEach, describe, expect, it, vi } from "vitest";
import { BRIDGE_UNAVAILABLE, Channel, emit, emitTo, invoke, invokeSoon, listen, listenBytes, once, whenCallsQuiet, windowLabel } from "./bridge";
import { installFakeBridge, removeFakeBridge } from "./fakeBridge";

afterEach(removeFakeBridge);

describe("bridge", () => {
  it("is quiet once no call has waited for its answer for the time asked, or at the limit", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
    try {
      const fake = installFakeBridge();
      let answer: (value: unknown) => void = () => {};
      fake.answer("get_dictation_history", () => new Promise((resolve) => (answer = resolve)));
      fake.answer("plugin:log|log", null);
      const pending = invoke("get_dictation_history");
      let quiet = false;
      void whenCallsQuiet(200, 2000).then(() => (quiet = true));
      // A call still out keeps it waiting, and the unawaited log lines never count.
      await vi.advanceTimersByTimeAsync(500);
      void invokeSoon("plugin:log|log", { message: "x" });
      await vi.advanceTimersByTimeAsync(500);
      expect(quiet).toBe(false);
      answer([]);
      await pending;
      await vi.advanceTimersByTimeAsync(150);
      expect(quiet).toBe(false);
      await vi.advanceTimersByTimeAsync(60);
      expect(quiet).toBe(true);

      // A call that never comes back holds it until the limit only.
      fake.answer("wait_forever", () => new Promise(() => {}));
      void invoke("wait_forever");
      let limited = false;
      void whenCallsQuiet(200, 1000).then(() => (limited = true));
      await vi.advanceTimersByTimeAsync(990);
      expect(limited).toBe(false);
      await vi.advanceTimersByTimeAsync(20);
      expect(limited).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });

  it("rejects every call outside the shell and reports no label", async () => {
    expect(windowLabel()).toBeNull();
    await expect(invoke("get_audio_devices")).rejects.toBe(BRIDGE_UNAVAILABLE);
    await expect(listen("x", () => {})).rejects.toBe(BRIDGE_UNAVAILABLE);
    await expect(invokeSoon("plugin:log|log", {})).rejects.toBe(BRIDGE_UNAVAILABLE);
    await expect(emit("x")).rejects.toBe(BRIDGE_UNAVAILABLE);
  });

  it("passes the native error value through as it is", async () => {
    const fake = installFakeBridge();
    fake.reject("stop_recording", "No recording in progress.");
    await expect(invoke("stop_recording", { discard: false })).rejects.toBe("No recording in progress.");
    expect(fake.callsOf("stop_recording")).toEqual([{ discard: false }]);
  });

  it("removes a listener once, and `once` hears a single event", async () => {
    const fake = installFakeBridge();
    const seen: unknown[] = [];
    const stop = await listen<number>("audio_level", (r) => seen.push(r.payload));
    const onceSeen = vi.fn();
    await once("audio_level", onceSeen);
    fake.fire("audio_level", 0.5);
    fake.fire("audio_level", 0.25);
    stop();
    stop();
    fake.fire("audio_level", 1);
    expect(seen).toEqual([0.5, 0.25]);
    expect(onceSeen).toHaveBeenCalledTimes(1);
    expect(fake.listenerCount("audio_level")).toBe(0);
  });

  it("gives byte listeners a Uint8Array of a byte-array payload and plain listeners the numbers", async () => {
    const fake = installFakeBridge();
    const plain: unknown[] = [];
    const bytes: unknown[] = [];
    await listen("stream_audio", (r) => plain.push(r.payload));
    await listenBytes("stream_audio", (r) => bytes.push(r.payload));
    fake.fire("stream_audio", [0, 255, 7]);
    fake.fire("stream_audio", "not bytes");
    expect(plain).toEqual([[0, 255, 7], "not bytes"]);
    expect(bytes).toEqual([Uint8Array.of(0, 255, 7), "not bytes"]);
  });

  it("emits to every window including this one, and emitTo only to the named window", async () => {
    const fake = installFakeBridge("settings");
    const seen: unknown[] = [];
    await listen("organization_changed", (r) => seen.push(r.payload));
    await emit("organization_changed", { organizationId: "o1" });
    await emitTo("overlay", "organization_changed", { organizationId: "o2" });
    expect(seen).toEqual([{ organizationId: "o1" }]);
    expect(fake.callsOf("plugin:event|emit_to")).toEqual([{ target: "overlay", event: "organization_changed", payload: { organizationId: "o2" } }]);
  });

  it("serialises a channel as its id and stops delivering after close", async () => {
    const fake = installFakeBridge();
    fake.answer("upload_multipart", null);
    const messages: unknown[] = [];
    const channel = new Channel((m) => messages.push(m));
    await invoke("upload_multipart", { url: "u", onProgress: channel });
    expect(fake.callsOf("upload_multipart")).toEqual([{ url: "u", onProgress: { __quorelChannel: channel.id } }]);
    fake.channelMessage(channel.id, { progressTotal: 1 });
    channel.close();
    fake.channelMessage(channel.id, { progressTotal: 2 });
    expect(messages).toEqual([{ progressTotal: 1 }]);
    expect(fake.hasChannel(channel.id)).toBe(false);
  });
});
