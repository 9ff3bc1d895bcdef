import { describe, expect, it, vi } from "vitest";
import { makeStore } from "../../state/store";
import type { AnalysisState } from "../../state/transcriptionAnalysisStore";
import { createCompletionsClient, readCompletionStream } from "./completionsClient";
import { GENERATION_FAILED, NO_PROMPT, generateAnalysis, type GenerationDeps } from "./generateAnalysis";

const event = (content: string | undefined, finish: string | null = null) =>
  `data: ${JSON.stringify({ choices: [{ index: 0, delta: content === undefined ? {} : { content }, finish_reason: finish }] })}\n\n`;

/** A streamed body that counts how many of its parts were pulled. */
function body(parts: string[]) {
  const encoder = new TextEncoder();
  const pulled = { count: 0 };
  const stream = new ReadableStream<Uint8Array>({
    pull(controller) {
      if (pulled.count >= parts.length) return controller.close();
      controller.enqueue(encoder.encode(parts[pulled.count++]));
    },
  }, { highWaterMark: 0 });
  return { stream, pulled };
}

function setup(fetch: (url: string, init: RequestInit) => Promise<Response>, extra: Partial<GenerationDeps> = {}) {
  const store = makeStore();
  const controller = new AbortController();
  const headers = vi.fn(async () => ({ Authorization: `Bearer token-${headers.mock.calls.length}` }));
  const deps: GenerationDeps = {
    readEntry: (type) => store.getState().transcriptionAnalysis[type],
    organizationId: () => "o1",
    dispatch: store.dispatch,
    client: () => createCompletionsClient({ baseUrl: "https://eu.example", headers, fetch }),
    signal: controller.signal,
    onAnalysisComplete: vi.fn(async () => {}),
    reportUserActive: vi.fn(),
    notifyError: vi.fn(),
    now: () => new Date(1_700_000_000_000),
    ...extra,
  };
  const entry = (type = "summarize"): AnalysisState | undefined => store.getState().transcriptionAnalysis[type];
  return { store, deps, controller, headers, entry };
}

const request = { actionType: "summarize", transcriptionId: "tr1", targetLanguage: "de", storedId: null };

describe("readCompletionStream", () => {
  it("joins Hel and lo, stops at the finish reason and reads nothing after it", async () => {
    const { stream, pulled } = body([event("Hel"), event(undefined), event("lo"), event(undefined, "stop"), event("never"), "data: [DONE]\n\n"]);
    const chunks = [];
    for await (const chunk of readCompletionStream(stream)) {
      chunks.push(chunk);
      if (chunk.finishReason) break;
    }
    expect(chunks.map((c) => c.content).join("")).toBe("Hello");
    expect(pulled.count).toBe(4);
  });

  it("reads events split across and packed into network chunks", async () => {
    const all = event("a") + event("b") + "data: [DONE]\n\n";
    const { stream } = body([all.slice(0, 7), all.slice(7, 50), all.slice(50)]);
    const text: string[] = [];
    for await (const chunk of readCompletionStream(stream)) text.push(chunk.content);
    expect(text.join("")).toBe("ab");
  });
});

describe("generateAnalysis", () => {
  it.each([
    ["before its first piece", [] as string[]],
    ["after a first piece", [event("Half a sum")]],
  ])("fails and says so when the stream stalls %s, without asking again", async (_case, parts) => {
    let signal: AbortSignal | undefined;
    const fetch = vi.fn(async (_url: string, init: RequestInit) => {
      signal = init.signal ?? undefined;
      const encoder = new TextEncoder();
      let sent = 0;
      // Sends its parts, then nothing more, ever.
      const stalled = new ReadableStream<Uint8Array>({ pull: (c) => (sent < parts.length ? c.enqueue(encoder.encode(parts[sent++])) : new Promise(() => {})) }, { highWaterMark: 0 });
      return new Response(stalled, { status: 200, headers: { "content-type": "text/event-stream" } });
    });
    const { deps, entry } = setup(fetch, { stallMs: 50 });
    await generateAnalysis(request, deps);
    expect(entry()).toMatchObject({ isGenerating: false, error: GENERATION_FAILED });
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(signal?.aborted).toBe(true);
    expect(deps.onAnalysisComplete).not.toHaveBeenCalled();
  });

  it("streams into the state, sends the metadata and keeps the result after the stream", async () => {
    let sent: RequestInit | undefined;
    const { deps, entry, store } = setup(async (_url, init) => {
      sent = init;
      return new Response(body([event("Hel"), event(undefined), event("lo"), event(undefined, "stop")]).stream, { status: 200 });
    });
    const updates: string[] = [];
    store.subscribe(() => updates.push(entry()?.streamingText ?? ""));
    await generateAnalysis(request, deps);
    expect(JSON.parse(String(sent?.body))).toEqual({ model: "", messages: [], stream: true, metadata: { transcription_id: "tr1", organization_id: "o1", action: "summarize", custom_prompt: null, target_language: "de" } });
    // A chunk without text causes no update.
    expect([...new Set(updates)]).toEqual(["", "Hel", "Hello"]);
    expect(entry()).toMatchObject({ isGenerating: false, error: null, generatedResult: { id: "generated-1700000000000", result: "Hello", action_type: "summarize", transcription_version_id: "current" } });
    expect(deps.onAnalysisComplete).toHaveBeenCalledTimes(1);
    expect(deps.reportUserActive).toHaveBeenCalledWith({ activationSource: "history", mode: "saved", saved: true, action: "summarize" });
  });

  it("reads the headers for every request, so a refreshed token is sent", async () => {
    const seen: string[] = [];
    const { deps, headers } = setup(async (_url, init) => {
      seen.push(new Headers(init.headers).get("authorization") ?? "");
      return new Response(body([event("x", "stop")]).stream, { status: 200 });
    });
    await generateAnalysis(request, deps);
    await generateAnalysis(request, deps);
    expect(headers).toHaveBeenCalledTimes(2);
    expect(seen).toEqual(["Bearer token-1", "Bearer token-2"]);
  });

  it("sends one request for a double click", async () => {
    const fetch = vi.fn(async () => new Response(body([event("x", "stop")]).stream, { status: 200 }));
    const { deps } = setup(fetch);
    await Promise.all([generateAnalysis(request, deps), generateAnalysis(request, deps)]);
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it.each([
    { name: "a 503 answer (never sent again)", fetch: async () => new Response("busy", { status: 503 }) },
    { name: "a failure whose text mentions cancel", fetch: async () => Promise.reject(new TypeError("request cancelled by peer")) },
    { name: "a stream cut in the middle", fetch: async () => new Response(new ReadableStream({ start: (c) => { c.enqueue(new TextEncoder().encode(event("Hel"))); c.error(new TypeError("connection reset")); } }), { status: 200 }) },
  ])("shows the error state after $name", async ({ fetch }) => {
    const spy = vi.fn(fetch);
    const { deps, entry } = setup(spy);
    vi.spyOn(console, "error").mockImplementation(() => {});
    await generateAnalysis(request, deps);
    expect(entry()).toMatchObject({ isGenerating: false, error: GENERATION_FAILED });
    expect(spy).toHaveBeenCalledTimes(1);
    expect(deps.onAnalysisComplete).not.toHaveBeenCalled();
  });

  it("ends silently when the page goes away mid-stream", async () => {
    const { deps, entry, controller } = setup(async (_url, init) => {
      const stream = new ReadableStream<Uint8Array>({
        start(c) {
          c.enqueue(new TextEncoder().encode(event("Hel")));
          init.signal?.addEventListener("abort", () => c.error(init.signal?.reason));
        },
      });
      return new Response(stream, { status: 200 });
    });
    const done = generateAnalysis(request, deps);
    await vi.waitFor(() => expect(entry()?.streamingText).toBe("Hel"));
    controller.abort();
    await done;
    expect(entry()).toMatchObject({ isGenerating: true, error: null, streamingText: "Hel" });
    expect(deps.notifyError).not.toHaveBeenCalled();
  });

  it("refuses a custom analysis without instruction and a missing region", async () => {
    const { deps, entry } = setup(vi.fn());
    await generateAnalysis({ ...request, actionType: "custom", instruction: "  " }, deps);
    expect(deps.notifyError).toHaveBeenCalledWith(NO_PROMPT);
    expect(entry("custom")).toBeUndefined();
    vi.spyOn(console, "error").mockImplementation(() => {});
    await generateAnalysis(request, { ...deps, client: () => createCompletionsClient({ baseUrl: "", headers: async () => ({}), fetch: vi.fn() }) });
    expect(entry()).toMatchObject({ error: GENERATION_FAILED });
  });
});
