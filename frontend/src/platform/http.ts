// The HTTP facility: requests carried by the native side within the allowed hosts, answered as a
// standard Response whose body streams as the native side receives it.
import { Channel, invoke } from "./bridge";
import { base64ToBytes, bytesToBase64 } from "./base64";

interface ResponseHead {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
}

type BodyMessage = { data: string } | { end: true } | { error: string };

// A body of at least this size ends in a task of its own (see the stream below).
const LARGE_BODY_BYTES = 1024 * 1024;

// Statuses whose Response may not carry a body.
const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);

function abortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException("The operation was aborted.", "AbortError");
}

function asError(value: unknown): Error {
  return value instanceof Error ? value : new TypeError(String(value));
}

/**
 * Same contract as the page's own fetch: method, headers and body (binary kept byte for byte),
 * an AbortSignal that cancels the request at any stage. Rejects with a TypeError carrying the
 * native error text (for example a host outside the allowed list) or with the abort reason.
 */
export async function fetch(input: string | URL | Request, init?: RequestInit): Promise<Response> {
  const request = new Request(input, init);
  const signal = init?.signal ?? (input instanceof Request ? input.signal : undefined);
  if (signal?.aborted) throw abortReason(signal);

  const body = request.body ? new Uint8Array(await request.arrayBuffer()) : null;
  const headers: [string, string][] = [];
  request.headers.forEach((value, name) => headers.push([name, value]));

  let rid: number;
  try {
    rid = await invoke<number>("plugin:http|fetch", {
      method: request.method,
      url: request.url,
      headers,
      body: body ? bytesToBase64(body) : null,
      connectTimeout: null,
    });
  } catch (error) {
    throw asError(error);
  }

  const cancel = () => {
    invoke("plugin:http|fetch_cancel", { rid }).catch(() => {});
  };
  if (signal?.aborted) {
    cancel();
    throw abortReason(signal);
  }

  let onAbort: (() => void) | undefined;
  const aborted = new Promise<never>((_, reject) => {
    onAbort = () => {
      cancel();
      reject(abortReason(signal!));
    };
    signal?.addEventListener("abort", onAbort, { once: true });
  });
  aborted.catch(() => {});

  let head: ResponseHead;
  try {
    head = await Promise.race([invoke<ResponseHead>("plugin:http|fetch_send", { rid }), aborted]);
  } catch (error) {
    if (onAbort) signal?.removeEventListener("abort", onAbort);
    throw signal?.aborted ? abortReason(signal) : asError(error);
  }

  let stream: ReadableStream<Uint8Array> | null = null;
  if (NULL_BODY_STATUSES.has(head.status)) {
    if (onAbort) signal?.removeEventListener("abort", onAbort);
    cancel();
  } else {
    let channel: Channel<BodyMessage> | undefined;
    let finished = false;
    let received = 0;
    const finish = () => {
      finished = true;
      channel?.close();
      if (onAbort) signal?.removeEventListener("abort", onAbort);
    };
    stream = new ReadableStream<Uint8Array>({
      start(controller) {
        channel = new Channel<BodyMessage>((message) => {
          if (finished) return;
          if ("data" in message) {
            const bytes = base64ToBytes(message.data);
            received += bytes.length;
            controller.enqueue(bytes);
          } else if ("end" in message) {
            finish();
            // The reader's work on a large body (a text() or json() and all it sets off) starts in
            // a task of its own: the script that brought the body took long already (megabytes
            // arrive in one script from the native side), and a visible page gets to draw a frame
            // in between. A hidden page's timers may be held back, so its bodies end at once.
            if (received >= LARGE_BODY_BYTES && document.visibilityState === "visible")
              setTimeout(() => {
                try {
                  controller.close();
                } catch {
                  // cancelled by its reader meanwhile
                }
              }, 0);
            else controller.close();
          } else {
            finish();
            controller.error(new TypeError(message.error));
          }
        });
        aborted.catch((reason) => {
          if (finished) return;
          finish();
          controller.error(reason);
        });
        invoke<null>("plugin:http|fetch_read_body", { rid, onChunk: channel }).catch((error) => {
          if (finished) return;
          finish();
          controller.error(asError(error));
        });
      },
      cancel() {
        if (finished) return;
        finish();
        cancel();
      },
    });
  }

  const response = new Response(stream, { status: head.status, statusText: head.statusText, headers: head.headers });
  Object.defineProperty(response, "url", { value: head.url });
  return response;
}
