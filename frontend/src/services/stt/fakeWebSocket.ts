// A scriptable stand-in for the page's WebSocket, for unit tests of the speech client and its
// callers: records what is sent, and lets the test open, answer, fail and close the connection.
import type { SttServerMessage } from "./types";

export class FakeWebSocket {
  static readonly CONNECTING = 0;
  static readonly OPEN = 1;
  static readonly CLOSING = 2;
  static readonly CLOSED = 3;

  readonly url: string;
  readyState = FakeWebSocket.CONNECTING;
  binaryType = "blob";
  /** Everything sent, in order: text frames as strings, binary frames as byte arrays. */
  readonly sent: Array<string | Uint8Array> = [];
  closedByClient = false;
  /** When set, `send` throws (a broken connection). */
  failSends = false;

  onopen: ((event: Event) => void) | null = null;
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  onclose: ((event: CloseEvent) => void) | null = null;

  constructor(url: string) {
    this.url = url;
  }

  send(data: string | Uint8Array): void {
    if (this.readyState !== FakeWebSocket.OPEN) throw new Error("InvalidStateError: not open");
    if (this.failSends) throw new Error("send failed");
    this.sent.push(typeof data === "string" ? data : new Uint8Array(data));
  }

  close(): void {
    this.closedByClient = true;
    this.readyState = FakeWebSocket.CLOSED;
  }

  // ---- driven by the test --------------------------------------------------------------------

  open(): void {
    this.readyState = FakeWebSocket.OPEN;
    this.onopen?.(new Event("open"));
  }

  receive(message: SttServerMessage | string): void {
    const data = typeof message === "string" ? message : JSON.stringify(message);
    this.onmessage?.(new MessageEvent("message", { data }));
  }

  fail(message?: string): void {
    const event = new Event("error") as Event & { message?: string };
    if (message !== undefined) event.message = message;
    this.onerror?.(event);
  }

  serverClose(code = 1006): void {
    this.readyState = FakeWebSocket.CLOSED;
    this.onclose?.(new CloseEvent("close", { code }));
  }

  /** The start message (the first text frame). */
  startMessage(): Record<string, unknown> {
    const first = this.sent.find((f) => typeof f === "string");
    if (typeof first !== "string") throw new Error("no start message sent");
    return JSON.parse(first) as Record<string, unknown>;
  }

  binaryFrames(): Uint8Array[] {
    return this.sent.filter((f): f is Uint8Array => typeof f !== "string");
  }
}

/** Collects the sockets a client creates. */
export function fakeSocketFactory() {
  const sockets: FakeWebSocket[] = [];
  return {
    sockets,
    last: () => {
      const socket = sockets.at(-1);
      if (!socket) throw new Error("no socket was created");
      return socket;
    },
    create: (url: string) => {
      const socket = new FakeWebSocket(url);
      sockets.push(socket);
      return socket as unknown as WebSocket;
    },
  };
}
