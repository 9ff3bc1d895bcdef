import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeSocketFactory, type FakeWebSocket } from "../stt/fakeWebSocket";
import { SttWebSocketService } from "../stt/SttWebSocketService";
import type { SttToken, TemporaryKeyAnswer } from "../stt/types";
import { DictationController, FORMAT_TIMEOUT_MS, type DictationDependencies, type DictationSettings, type FinishArgs, type SmartFormatRequest } from "./DictationController";

type Handler = (payload: unknown) => void;

function harness(options: { settings?: DictationSettings | null; organization?: string | null; onboarding?: boolean; key?: () => Promise<TemporaryKeyAnswer> } = {}) {
  const handlers = new Map<string, Set<Handler>>();
  const emitted: Array<{ event: string; payload: unknown }> = [];
  const finishes: FinishArgs[] = [];
  const formatRequests: SmartFormatRequest[] = [];
  const tracked: Array<{ event: string; properties?: Record<string, unknown> }> = [];
  const factory = fakeSocketFactory();
  const speech = new SttWebSocketService({
    fetchTemporaryKey: options.key ?? (async () => ({ api_key: "k" })),
    createWebSocket: factory.create,
    defaultWebSocketUrl: () => "ws://stt.test",
    now: () => Date.now(),
  });
  let formatAnswer: (request: SmartFormatRequest) => Promise<string> = async (r) => `[${r.style_text_type}${r.custom_prompt ? `: ${r.custom_prompt}` : ""}] ${r.text}`;
  let styleAnswer: (id: string) => Promise<{ id: string; name?: string; prompt?: string; color?: string }> = async (id) => ({ id, name: "Pirate", prompt: "Talk like a pirate.", color: "#222222" });
  const deps: DictationDependencies = {
    speech,
    listen: async (event, handler) => {
      if (!handlers.has(event)) handlers.set(event, new Set());
      handlers.get(event)!.add(handler);
      return () => handlers.get(event)!.delete(handler);
    },
    // As the bridge delivers to a byte listener: an array of byte values as a Uint8Array, any
    // other payload as it is.
    listenBytes: async (event, handler) => {
      const asBytes = (payload: unknown) => handler(Array.isArray(payload) && payload.every((n) => Number.isInteger(n) && n >= 0 && n <= 255) ? Uint8Array.from(payload) : payload);
      if (!handlers.has(event)) handlers.set(event, new Set());
      handlers.get(event)!.add(asBytes);
      return () => handlers.get(event)!.delete(asBytes);
    },
    emit: async (event, payload) => void emitted.push({ event, payload }),
    selectedOrganizationId: async () => (options.organization === undefined ? "org-1" : options.organization),
    loadSettings: async () => (options.settings === undefined ? { textStyle: "plain" } : options.settings),
    getUserStoreValue: async (key) => (key === "isVoiceTypingOnboarding" ? (options.onboarding ?? undefined) : undefined),
    getTextStyle: (id) => styleAnswer(id),
    finishTranscription: async (args) => void finishes.push(args),
    logUsage: async () => ({}),
    smartFormat: (request) => {
      formatRequests.push(request);
      return formatAnswer(request);
    },
    platformName: async () => "linux",
    withDefaultContext: (context) => ({ terms: ["Quorel", ...(context?.terms ?? [])], general: [{ key: "application", value: "app" }, ...(context?.general ?? [])], text: context?.text ?? "" }),
    track: (event, _org, properties) => void tracked.push({ event, properties }),
    reportUserActive: vi.fn(),
  };
  const controller = new DictationController(deps);
  const fire = (event: string, payload: unknown = null) => handlers.get(event)?.forEach((h) => h(payload));
  const statuses = () => emitted.filter((e) => e.event === "sttws_status_updated").map((e) => (e.payload as { status: string }).status);
  return {
    controller,
    deps,
    factory,
    speech,
    emitted,
    finishes,
    formatRequests,
    tracked,
    statuses,
    fire,
    setFormat: (answer: typeof formatAnswer) => (formatAnswer = answer),
    setStyle: (answer: typeof styleAnswer) => (styleAnswer = answer),
    /** Press: the session starts and its socket opens. */
    async press(app = "Editor"): Promise<FakeWebSocket> {
      fire("recording_started", { active_app_name: app });
      await vi.advanceTimersByTimeAsync(0);
      const socket = factory.last();
      socket.open();
      return socket;
    },
    /** Release: the end-of-audio frame goes out; `answer` plays the service's reply. */
    async release(answer?: (socket: FakeWebSocket) => void) {
      const socket = factory.sockets.at(-1);
      fire("recording_stopped");
      await vi.advanceTimersByTimeAsync(0);
      if (answer && socket) answer(socket);
      await vi.advanceTimersByTimeAsync(600);
    },
  };
}

const tok = (text: string, is_final = true, extra: Partial<SttToken> = {}): SttToken => ({ text, is_final, language: "en", ...extra });
const finishWith = (tokens: SttToken[]) => (socket: FakeWebSocket) => socket.receive({ tokens: [...tokens, { text: "<fin>", is_final: true }], total_audio_proc_ms: 1800, finished: true });

describe("DictationController", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("streams a press, joins the final tokens, formats in the style and finishes styled", async () => {
    const h = harness({ settings: { textStyle: "formal", languageHints: ["en"], snippets: [{ value: "my mail", replacement: "ana@example.com" }], restoreClipboard: false, textInsertionMethod: "by_character" } });
    await h.controller.start();
    const socket = await h.press("Editor");
    expect(socket.startMessage()).toMatchObject({ language_hints: ["en"], context: { terms: ["Quorel", "my mail"] } });
    h.fire("stream_dictation_audio", [1, 2, 3, 4]);
    h.fire("stream_dictation_audio", "not a list");
    expect(socket.binaryFrames().map((frame) => [...frame])).toEqual([[1, 2, 3, 4]]);
    socket.receive({ tokens: [tok("Send"), tok(" to my", false)], total_audio_proc_ms: 900 });
    await h.release(finishWith([tok(" to my mail", true, { language: "de" })]));

    expect(socket.sent.at(-1)).toBe("");
    expect(h.formatRequests).toEqual([{ organization_id: "org-1", text: "Send to ana@example.com", style_text_type: "formal", duration_ms: 1800, custom_prompt: undefined, languages: ["en", "de"], platform: "linux", target_app: "Editor" }]);
    expect(h.finishes).toEqual([
      {
        text: "[formal] Send to ana@example.com",
        original_text: "Send to my mail",
        text_style: "formal",
        color: "",
        duration_ms: 1800,
        restyled: false,
        organization_id: "org-1",
        restore_clipboard: false,
        text_insertion_method: "by_character",
        languages: "en,de",
        target_app: "Editor",
        translated: false,
      },
    ]);
    expect(h.emitted.filter((e) => e.event === "transcription_message")).toHaveLength(2);
    expect(h.statuses()).toEqual(["connecting", "listening", "listening", "done", "done", "processing", "done"]);
    expect(h.tracked.map((t) => t.event)).toEqual(["start_recording", "finish_recording"]);
  });

  it("discards a press without speech, once", async () => {
    const h = harness();
    await h.controller.start();
    await h.press();
    await h.release(finishWith([]));
    expect(h.finishes).toEqual([expect.objectContaining({ text: "", organization_id: "", text_style: "", duration_ms: 0, text_insertion_method: "clipboard" })]);
    expect(h.formatRequests).toEqual([]);
  });

  it("with style none sends no formatting request and replaces no snippets", async () => {
    const h = harness({ settings: { textStyle: "none", snippets: [{ value: "hello", replacement: "bye" }] } });
    await h.controller.start();
    await h.press("Mail");
    await h.release(finishWith([tok("hello")]));
    expect(h.formatRequests).toEqual([]);
    expect(h.finishes).toEqual([expect.objectContaining({ text: "hello", original_text: "", text_style: "none", languages: "en", target_app: "Mail", restore_clipboard: true, text_insertion_method: "clipboard" })]);
    expect(h.tracked.at(-1)).toEqual({ event: "finish_recording", properties: { durationMs: 1800, customStyle: "none" } });
  });

  it("formats with a custom style's prompt and finishes with its colour", async () => {
    const h = harness({ settings: { textStyle: "3f1c9a3e-2f59-4c1e-9a43-5b3e2f0c7d11" } });
    await h.controller.start();
    await h.press();
    await h.release(finishWith([tok("ahoy")]));
    expect(h.formatRequests[0]).toMatchObject({ style_text_type: "plain", custom_prompt: "Talk like a pirate." });
    expect(h.finishes[0]).toMatchObject({ text: "[plain: Talk like a pirate.] ahoy", text_style: "3f1c9a3e-2f59-4c1e-9a43-5b3e2f0c7d11", color: "#222222" });
    expect(h.tracked.at(-1)?.properties).toEqual({ durationMs: 1800, customStyle: "Pirate" });
  });

  it("finishes unstyled when the chosen custom style was deleted", async () => {
    const h = harness({ settings: { textStyle: "gone" } });
    h.setStyle(() => Promise.reject("Style not found"));
    await h.controller.start();
    await h.press();
    await h.release(finishWith([tok("keep me")]));
    expect(h.formatRequests).toEqual([]);
    expect(h.finishes).toEqual([expect.objectContaining({ text: "keep me", text_style: "none" })]);
  });

  it.each([
    { name: "fails", answer: () => Promise.reject({ status: 500 }), wait: 0 },
    { name: "hangs", answer: () => new Promise<string>(() => {}), wait: FORMAT_TIMEOUT_MS },
  ])("finishes unstyled with the text before snippets when formatting $name", async ({ answer, wait }) => {
    const h = harness({ settings: { textStyle: "plain", snippets: [{ value: "sig", replacement: "Best, Ana" }] } });
    h.setFormat(answer);
    await h.controller.start();
    await h.press();
    await h.release(finishWith([tok("sig")]));
    await vi.advanceTimersByTimeAsync(wait);
    expect(h.finishes).toEqual([expect.objectContaining({ text: "sig", text_style: "none" })]);
    expect(h.statuses().at(-1)).toBe("done");
  });

  it("inserts the translation and keeps the source text as the original", async () => {
    const h = harness({ settings: { textStyle: "none", dictationTargetLanguage: "en" } });
    await h.controller.start();
    const socket = await h.press();
    expect(socket.startMessage().translation).toEqual({ type: "one_way", target_language: "en" });
    await h.release(
      finishWith([
        tok("Hola", true, { translation_status: "original", language: "es" }),
        tok("Hello", true, { translation_status: "translation", language: "en", source_language: "es" }),
      ]),
    );
    expect(h.finishes[0]).toMatchObject({ text: "Hello", original_text: "Hola", translated: true, languages: "en,es" });
  });

  it("waits for the service's last message, and proceeds at 500 ms without it", async () => {
    const h = harness({ settings: { textStyle: "none" } });
    await h.controller.start();
    const socket = await h.press();
    socket.receive({ tokens: [tok("one")], total_audio_proc_ms: 500 });
    h.fire("recording_stopped");
    await vi.advanceTimersByTimeAsync(100);
    finishWith([tok(" two")])(socket);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.finishes[0]?.text).toBe("one two");
    expect(console.warn).not.toHaveBeenCalled();

    const slow = await h.press();
    slow.receive({ tokens: [tok("three"), tok(" four", false)], total_audio_proc_ms: 500 });
    h.fire("recording_stopped");
    await vi.advanceTimersByTimeAsync(499);
    expect(h.finishes).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(console.warn).toHaveBeenCalledWith("[DICTATION]: Finalize timeout reached, proceeding anyway");
    expect(h.finishes[1]?.text).toBe("three four");
  });

  it("keeps the text when the service closes after its last tokens without finished", async () => {
    const h = harness({ settings: { textStyle: "none" } });
    await h.controller.start();
    const socket = await h.press();
    await h.release((s) => {
      s.receive({ tokens: [tok("kept text"), { text: "<fin>", is_final: true }], total_audio_proc_ms: 900 });
      s.serverClose(1000);
    });
    expect(h.finishes).toEqual([expect.objectContaining({ text: "kept text" })]);
    expect(socket.closedByClient || socket.readyState === 3).toBe(true);
  });

  it("starts a press made during processing right after the finish", async () => {
    const h = harness({ settings: { textStyle: "plain" } });
    let answer!: (text: string) => void;
    h.setFormat(() => new Promise((r) => (answer = r)));
    await h.controller.start();
    await h.press();
    await h.release(finishWith([tok("first")]));
    h.fire("recording_started", { active_app_name: "Editor" });
    h.fire("stream_dictation_audio", [9, 9]); // dropped: the first text is still being finished
    await vi.advanceTimersByTimeAsync(0);
    expect(h.factory.sockets).toHaveLength(1);
    answer("First.");
    await vi.advanceTimersByTimeAsync(0);
    expect(h.finishes.map((f) => f.text)).toEqual(["First."]);
    expect(h.factory.sockets).toHaveLength(2);
    h.factory.last().open();
    expect(h.factory.last().binaryFrames()).toEqual([]);
  });

  it("pastes and gives the user's clipboard back while the voice-typing onboarding runs", async () => {
    const h = harness({ onboarding: true, settings: { textStyle: "none", restoreClipboard: false, textInsertionMethod: "by_character" } });
    await h.controller.start();
    await h.press();
    await h.release(finishWith([tok("practice")]));
    expect(h.finishes[0]).toMatchObject({ restore_clipboard: true, text_insertion_method: "clipboard" });
  });

  it("discards without an organization", async () => {
    const h = harness({ organization: null });
    await h.controller.start();
    await h.press();
    await h.release(finishWith([tok("lost")]));
    expect(h.finishes).toEqual([expect.objectContaining({ text: "", organization_id: "" })]);
  });

  it("reconnects 2000 ms after a connection error while recording, keeping the text so far", async () => {
    const h = harness({ settings: { textStyle: "none" } });
    await h.controller.start();
    const first = await h.press();
    first.receive({ tokens: [tok("before"), tok(" half", false)], total_audio_proc_ms: 600 });
    first.fail("reset");
    await vi.advanceTimersByTimeAsync(1999);
    expect(h.factory.sockets).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.factory.sockets).toHaveLength(2);
    h.factory.last().open();
    await h.release(finishWith([tok(" after")]));
    expect(h.finishes[0].text).toBe("before half after");
    expect(h.statuses()).toContain("error");
  });

  it.each([
    ["offline", { status: "FETCH_ERROR", error: "offline" }, ["connecting", "error", "disconnected"]],
    // Signed out: the last status tells the overlay to ask for a sign-in.
    ["refused with 401", { status: 401, data: { detail: "Authentication credentials were not provided." } }, ["connecting", "disconnected", "no_api_key"]],
  ])("ends the session on a key request %s and discards at the release, so the overlay fades", async (_case, failure, expected) => {
    const h = harness({ key: () => Promise.reject(failure) });
    await h.controller.start();
    h.fire("recording_started", { active_app_name: "Editor" });
    await vi.advanceTimersByTimeAsync(0);
    expect(h.statuses()).toEqual(expected);
    expect(h.factory.sockets).toEqual([]);
    await h.release();
    expect(h.finishes).toEqual([expect.objectContaining({ text: "" })]);
    // A second release finds nothing to finish.
    await h.release();
    expect(h.finishes).toHaveLength(1);
  });

  it("drops late callbacks of an older session", async () => {
    const h = harness({ settings: { textStyle: "none" } });
    await h.controller.start();
    const socket = await h.press();
    h.fire("shortcut_updated");
    socket.receive({ tokens: [tok("stale")] });
    expect(h.emitted.filter((e) => e.event === "transcription_message")).toEqual([]);
  });
});
