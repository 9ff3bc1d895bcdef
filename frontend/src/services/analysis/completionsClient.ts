// A small client of the back end's streamed chat-completions analyses, over the shell's HTTP
// facility (whose Response body streams as the native side receives it).
//
// Two things differ on purpose from a general-purpose completions client: the headers (and so
// the access token) are read afresh for every request, so a token that expired since the page
// opened is refreshed instead of answered with 401; and a failed request is never sent again by
// itself, because this request makes the back end store a result and a repeat would store twice.

export const ANALYSIS_PATH = "/api/v1/llm/analyze-transcription/chat/completions";

export interface AnalysisMetadata {
  transcription_id: string;
  organization_id: string;
  action: string;
  custom_prompt: string | null;
  target_language: string | null;
}

export interface CompletionChunk {
  /** Text to append; empty when the chunk carries none. */
  content: string;
  finishReason: string | null;
}

export interface CompletionsClientOptions {
  /** The region's base address; empty when unknown. */
  baseUrl: string;
  headers: () => Promise<Record<string, string>>;
  fetch: (input: string, init: RequestInit) => Promise<Response>;
}

export class AnalysisRequestError extends Error {
  constructor(
    message: string,
    readonly status?: number,
  ) {
    super(message);
    this.name = "AnalysisRequestError";
  }
}

/** Reads the chunks of one server-sent event block ("data: {...}" lines); null for "[DONE]". */
function parseEvent(block: string): CompletionChunk | null | undefined {
  const data = block
    .split(/\r?\n/)
    .filter((line) => line.startsWith("data:"))
    .map((line) => line.slice(5).replace(/^ /, ""))
    .join("\n");
  if (!data) return undefined;
  if (data.trim() === "[DONE]") return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(data);
  } catch {
    throw new AnalysisRequestError("Malformed event in the analysis stream");
  }
  const choice = (parsed as { choices?: Array<{ delta?: { content?: unknown }; finish_reason?: unknown }> }).choices?.[0];
  const content = typeof choice?.delta?.content === "string" ? choice.delta.content : "";
  const finishReason = typeof choice?.finish_reason === "string" ? choice.finish_reason : null;
  return { content, finishReason };
}

/** The chunks of a streamed body, in order, until "[DONE]" or the body's end. */
export async function* readCompletionStream(body: ReadableStream<Uint8Array>, signal?: AbortSignal): AsyncGenerator<CompletionChunk> {
  const reader = body.getReader();
  const decoder = new TextDecoder();
  let buffer = "";
  try {
    for (;;) {
      if (signal?.aborted) throw signal.reason ?? new DOMException("The operation was aborted.", "AbortError");
      const { value, done } = await reader.read();
      buffer += done ? decoder.decode() : decoder.decode(value, { stream: true });
      const blocks = buffer.split(/\r?\n\r?\n/);
      buffer = done ? "" : (blocks.pop() ?? "");
      for (const block of blocks) {
        const chunk = parseEvent(block);
        if (chunk === null) return;
        if (chunk) yield chunk;
      }
      if (done) return;
    }
  } finally {
    // Ends the transfer when the reader stops early (a finish reason, an abort).
    reader.cancel().catch(() => {});
  }
}

export function createCompletionsClient({ baseUrl, headers, fetch }: CompletionsClientOptions) {
  if (!baseUrl) throw new AnalysisRequestError("Region base URL is not set");
  const url = `${baseUrl.replace(/\/+$/, "")}${ANALYSIS_PATH}`;
  return {
    /** Sends one analysis request and yields its chunks; never retried. */
    async *stream(metadata: AnalysisMetadata, signal?: AbortSignal): AsyncGenerator<CompletionChunk> {
      const response = await fetch(url, {
        method: "POST",
        headers: { ...(await headers()), "Content-Type": "application/json", Accept: "text/event-stream" },
        body: JSON.stringify({ model: "", messages: [], stream: true, metadata }),
        signal,
      });
      if (!response.ok || !response.body) {
        response.body?.cancel().catch(() => {});
        throw new AnalysisRequestError(`Analysis request failed with status ${response.status}`, response.status);
      }
      yield* readCompletionStream(response.body, signal);
    },
  };
}

export type CompletionsClient = ReturnType<typeof createCompletionsClient>;
