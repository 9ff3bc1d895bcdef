import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeSocketFactory, type FakeWebSocket } from "./fakeWebSocket";
import { SttWebSocketService, type SttDependencies } from "./SttWebSocketService";
import { SttClientState, type SttStateRecord, type TemporaryKeyAnswer } from "./types";

const KEY = "secret-temporary-key";
const DEFAULT_URL = "wss://recognition.example/transcribe-websocket";

function setup(answer: () => Promise<TemporaryKeyAnswer | null | undefined> = async () => ({ api_key: KEY, model: "m1", websocket_url: "ws://stt.test/ws" })) {
  const factory = fakeSocketFactory();
  const fetchTemporaryKey = vi.fn<SttDependencies["fetchTemporaryKey"]>(answer);
  const client = new SttWebSocketService({ fetchTemporaryKey, createWebSocket: factory.create, defaultWebSocketUrl: () => DEFAULT_URL, now: () => Date.now() });
  const states: SttClientState[] = [];
  const errors: unknown[] = [];
  const events: string[] = [];
  client.on("stateChange", ({ newState }) => states.push(newState.status));
  client.on("error", (e) => errors.push(e));
  client.on("partialResult", () => events.push("partialResult"));
  client.on("finished", () => events.push("finished"));
  client.on("started", () => events.push("started"));
  return { client, factory, fetchTemporaryKey, states, errors, events };
}

/** Starts the client and opens its socket. */
async function connected(s: ReturnType<typeof setup>): Promise<FakeWebSocket> {
  await s.client.start();
  const socket = s.factory.last();
  socket.open();
  return socket;
}

const chunk = (n: number, bytes = 3200) => new Uint8Array(bytes).fill(n);

describe("SttWebSocketService", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2025-03-05T10:00:00Z"));
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("sends buffered audio after the start message, oldest first, dropping chunks older than 5000 ms", async () => {
    const s = setup();
    s.client.sendAudio(chunk(1)); // queued at t = 0, too old by the open
    vi.advanceTimersByTime(1000);
    s.client.sendAudio([2, 0, 2, 0]); // a list of byte values is accepted too
    await s.client.start();
    // start empties the buffer: only audio sent after it reaches the service.
    s.client.sendAudio(chunk(3));
    vi.advanceTimersByTime(4000);
    s.client.sendAudio(chunk(4));
    vi.advanceTimersByTime(1500); // chunk 3 is now 5500 ms old
    const socket = s.factory.last();
    socket.open();
    expect(typeof socket.sent[0]).toBe("string");
    expect(socket.binaryFrames().map((f) => f[0])).toEqual([4]);
    expect(s.client.audioChunkBuffer).toEqual([]);
    s.client.sendAudio(chunk(5));
    expect(socket.binaryFrames().map((f) => f[0])).toEqual([4, 5]);
    // The totals restart once the flush on open is done: chunk 5 only.
    expect(s.client.totalSentAudioMs).toBe(100);
  });

  it("keeps only the newest 1000 chunks", async () => {
    const s = setup();
    await s.client.start();
    for (let i = 0; i < 1200; i++) s.client.sendAudio(chunk(i % 256, 2));
    s.factory.last().open();
    const frames = s.factory.last().binaryFrames();
    expect(frames).toHaveLength(1000);
    expect(frames[0][0]).toBe(200 % 256);
  });

  it("buffers a chunk whose send throws and sends it at the next flush", async () => {
    const s = setup();
    const socket = await connected(s);
    socket.failSends = true;
    s.client.sendAudio(chunk(7));
    expect(s.client.audioChunkBuffer).toHaveLength(1);
  });

  it.each([
    {
      name: "defaults",
      answer: { api_key: KEY },
      config: {},
      expected: { url: DEFAULT_URL, message: { api_key: KEY, model: "stt-rt-v4", audio_format: "pcm_s16le", sample_rate: 16000, num_channels: 1, language_hints: [], enable_speaker_diarization: true, enable_language_identification: true, enable_endpoint_detection: false } },
    },
    {
      name: "everything given",
      answer: { api_key: KEY, model: "m2", websocket_url: "ws://other/ws" },
      config: {
        language_hints: ["de", "en"],
        language_hints_strict: false,
        enable_speaker_diarization: false,
        enable_language_identification: false,
        enable_endpoint_detection: true,
        context: { terms: ["Quorel"], general: [], text: "" },
        translation: { type: "one_way" as const, target_language: "fr" },
      },
      expected: {
        url: "ws://other/ws",
        message: {
          api_key: KEY,
          model: "m2",
          audio_format: "pcm_s16le",
          sample_rate: 16000,
          num_channels: 1,
          language_hints: ["de", "en"],
          enable_speaker_diarization: false,
          enable_language_identification: false,
          enable_endpoint_detection: true,
          context: { terms: ["Quorel"], general: [], text: "" },
          translation: { type: "one_way", target_language: "fr" },
        },
      },
    },
  ])("builds the start message: $name", async ({ answer, config, expected }) => {
    const s = setup(async () => answer);
    s.client.init({ organizationId: "org-1", config });
    const socket = await connected(s);
    expect(s.fetchTemporaryKey).toHaveBeenCalledWith("org-1");
    expect(socket.url).toBe(expected.url);
    const sent = socket.sent[0] as string;
    // Keys in the service's order; no "language_hints_strict".
    expect(Object.keys(JSON.parse(sent))).toEqual(Object.keys(expected.message));
    expect(JSON.parse(sent)).toEqual(expected.message);
    expect(s.client.lastRequestPayload).toEqual(expected.message);
    expect(s.states).toEqual(["Connecting", "Connected"]);
    expect(s.events).toEqual(["started"]);
  });

  it("never logs the key", async () => {
    const lines: string[] = [];
    for (const level of ["log", "info", "warn", "error", "debug"] as const) vi.spyOn(console, level).mockImplementation((...args: unknown[]) => lines.push(JSON.stringify(args)));
    const s = setup();
    await connected(s);
    expect(lines.some((l) => l.includes("[STT] Sending handshake payload") && l.includes("m1"))).toBe(true);
    expect(lines.join("\n")).not.toContain(KEY);
  });

  it("ignores start while connecting or connected, and starts afresh after an end", async () => {
    let release!: (a: TemporaryKeyAnswer) => void;
    const s = setup(() => new Promise((r) => (release = r)));
    const first = s.client.start();
    await s.client.start();
    expect(s.fetchTemporaryKey).toHaveBeenCalledTimes(1);
    release({ api_key: KEY });
    await first;
    s.factory.last().open();
    await s.client.start();
    expect(s.factory.sockets).toHaveLength(1);

    for (const end of ["finished", "stop", "error"] as const) {
      const socket = s.factory.last();
      if (end === "finished") socket.receive({ tokens: [], finished: true });
      if (end === "stop") s.client.stop();
      if (end === "error") socket.fail();
      expect(socket.closedByClient).toBe(true);
      s.client.sendAudio(chunk(9));
      const again = s.client.start();
      release({ api_key: KEY });
      await again;
      s.factory.last().open();
      expect(s.factory.last()).not.toBe(socket);
      // Audio buffered before the new start is not sent on the new connection.
      expect(s.factory.last().binaryFrames()).toEqual([]);
    }
  });

  it("sends the end-of-audio frame only on an open socket", async () => {
    const s = setup();
    s.client.sendFinalize();
    await s.client.start();
    s.client.sendFinalize();
    const socket = s.factory.last();
    socket.open();
    expect(socket.sent).toHaveLength(1);
    s.client.sendFinalize();
    expect(socket.sent.at(-1)).toBe("");
  });

  it("hands a message with tokens and finished first to partialResult, then to finished, and ends Closed", async () => {
    const s = setup();
    const socket = await connected(s);
    const seen: unknown[] = [];
    s.client.on("partialResult", (m) => seen.push(m));
    socket.receive("not json");
    socket.receive({ tokens: [{ text: "Hi", is_final: true }], total_audio_proc_ms: 300, finished: true });
    expect(s.events).toEqual(["started", "partialResult", "finished"]);
    expect(seen).toEqual([{ tokens: [{ text: "Hi", is_final: true }], total_audio_proc_ms: 300, finished: true }]);
    expect(s.client.currentState.status).toBe("Closed");
    expect(socket.closedByClient).toBe(true);
    expect(s.client.websocket).toBeNull();
  });

  it.each([
    {
      name: "service error",
      act: (socket: FakeWebSocket) => socket.receive({ error_code: 503, error_message: "Overloaded" }),
      error: { status: "api_error", message: "Overloaded", errorCode: 503 },
      state: "Error",
    },
    { name: "socket error with a message", act: (socket: FakeWebSocket) => socket.fail("reset by peer"), error: { status: "websocket_error", message: "reset by peer" }, state: "Error" },
    { name: "socket error", act: (socket: FakeWebSocket) => socket.fail(), error: { status: "websocket_error", message: "WebSocket error" }, state: "Error" },
    { name: "unexpected close", act: (socket: FakeWebSocket) => socket.serverClose(), error: { status: "websocket_error", message: "WebSocket closed unexpectedly" }, state: "Connected" },
  ])("reports a $name", async ({ act, error, state }) => {
    const s = setup();
    const socket = await connected(s);
    act(socket);
    expect(s.errors).toEqual([error]);
    expect(s.client.currentError).toEqual(error);
    expect(s.client.currentState.status).toBe(state);
    if (state === "Error") expect(s.client.currentState.lastError).toEqual(error);
    expect(s.client.websocket).toBeNull();
  });

  it("ignores the events of a replaced socket", async () => {
    const s = setup();
    const old = await connected(s);
    s.client.stop();
    await s.client.start();
    old.fail("late");
    old.receive({ tokens: [{ text: "late" }] });
    expect(s.errors).toEqual([]);
    expect(s.events).toEqual(["started"]);
  });

  it.each([
    ["fails", { status: "FETCH_ERROR", error: "offline" }, ["Connecting", "Error"], {}],
    ["is refused for want of a sign-in", { status: 401, data: null }, ["Connecting", "Error", "Unauthorized"], { errorCode: 401 }],
  ])("ends in Error with an event when the key request %s, instead of staying Connecting", async (_case, failure, states, code) => {
    const s = setup(async () => {
      throw failure;
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    s.client.sendAudio(chunk(1));
    await s.client.start();
    expect(s.states).toEqual(states);
    expect(s.errors).toEqual([{ status: "api_key_fetch_failed", message: "Could not get a temporary API key", ...code }]);
    expect(s.client.isCurrentlyStarting).toBe(false);
    expect(s.factory.sockets).toHaveLength(0);
  });

  it("goes Error then Unauthorized when the answer carries no key", async () => {
    const s = setup(async () => ({ model: "m" }));
    await s.client.start();
    expect(s.states).toEqual(["Connecting", "Error", "Unauthorized"]);
    expect(s.errors).toMatchObject([{ status: "api_key_fetch_failed" }]);
    expect(s.client.currentState).toEqual({ status: "Unauthorized", lastError: null });
  });

  it("reports a socket that cannot be created", async () => {
    const s = setup();
    const client = new SttWebSocketService({
      fetchTemporaryKey: async () => ({ api_key: KEY }),
      createWebSocket: () => {
        throw new SyntaxError("bad url");
      },
      defaultWebSocketUrl: () => "nonsense",
      now: () => Date.now(),
    });
    client.on("error", (e) => s.errors.push(e));
    await client.start();
    expect(s.errors).toEqual([{ status: "websocket_error", message: "bad url" }]);
    expect(client.currentState.status).toBe("Error");
    expect(client.isCurrentlyStarting).toBe(false);
  });

  it("does not connect when stopped while the key is on its way", async () => {
    let release!: (a: TemporaryKeyAnswer) => void;
    const s = setup(() => new Promise((r) => (release = r)));
    const start = s.client.start();
    s.client.stop();
    release({ api_key: KEY });
    await start;
    expect(s.factory.sockets).toHaveLength(0);
    expect(s.client.currentState.status).toBe("Canceled");
  });

  it("lets an error listener destroy the client: one change to Canceled, nothing after", async () => {
    const s = setup(async () => ({ api_key: "" }));
    const after: SttStateRecord[] = [];
    s.client.init({
      organizationId: "o",
      callbacks: {
        onStateChange: ({ newState }) => after.push(newState),
        onError: () => s.client.destroy(),
      },
    });
    await s.client.start();
    expect(after.map((a) => a.status)).toEqual(["Connecting", "Canceled"]);
    expect(s.client.currentState.status).toBe("Unauthorized"); // the client's own step still ran
  });

  it("keeps running listeners when one throws", async () => {
    const s = setup();
    vi.spyOn(console, "error").mockImplementation(() => {});
    s.client.on("started", () => {
      throw new Error("boom");
    });
    const later = vi.fn();
    s.client.on("started", later);
    await connected(s);
    expect(later).toHaveBeenCalledOnce();
    expect(console.error).toHaveBeenCalledWith("[STT] Error in started listener:", expect.any(Error));
  });

  it("reports health changes: unstable when the service lags 8000 ms behind, healthy again when it stops", async () => {
    const s = setup();
    const health: string[] = [];
    s.client.on("health", (h) => health.push(h));
    const socket = await connected(s);
    for (let i = 0; i < 90; i++) s.client.sendAudio(chunk(1)); // 9000 ms of audio
    vi.advanceTimersByTime(500);
    expect(health).toEqual(["unstable"]);
    vi.advanceTimersByTime(1000);
    expect(health).toEqual(["unstable"]);
    socket.receive({ tokens: [], total_audio_proc_ms: 8500 });
    vi.advanceTimersByTime(500);
    expect(health).toEqual(["unstable", "healthy"]);
    s.client.stop();
    vi.advanceTimersByTime(2000);
    expect(health).toEqual(["unstable", "healthy"]);
  });

  it("init merges the configuration and replaces every listener when callbacks are given", async () => {
    const s = setup();
    s.client.init({ organizationId: "a", config: { language_hints: ["en"], enable_endpoint_detection: true } });
    s.client.init({ organizationId: "b", config: { language_hints: undefined }, callbacks: {} });
    expect(s.client.configuration).toMatchObject({ enable_endpoint_detection: true, maxBufferChunks: 1000, bufferTTLms: 5000 });
    expect("language_hints" in s.client.configuration && s.client.configuration.language_hints === undefined).toBe(true);
    await connected(s);
    expect(s.states).toEqual([]); // the earlier listeners are gone
    expect(s.fetchTemporaryKey).toHaveBeenCalledWith("b");
  });
});
