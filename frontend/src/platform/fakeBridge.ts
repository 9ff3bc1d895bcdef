// A stand-in for the shell's injected bridge, for unit tests: records every call, answers with
// scripted results per command, delivers events and channel messages on demand.
import type { EventRecord, NativeBridge } from "./bridge";

export interface RecordedCall {
  cmd: string;
  /** The arguments as the native side would decode them (after JSON serialisation), or the raw bytes. */
  payload: unknown;
}

type Answer = (payload: unknown, call: RecordedCall) => unknown;

export class FakeBridge implements NativeBridge {
  readonly label: string;
  readonly calls: RecordedCall[] = [];
  #answers = new Map<string, Answer>();
  #listeners = new Map<string, Map<number, { callback: (record: EventRecord<unknown>) => void; bytes: boolean }>>();
  #channels = new Map<number, (message: unknown) => void>();
  #nextId = 1;

  constructor(label = "settings") {
    this.label = label;
    // Like the shell: an emitted event reaches every window, this one included.
    this.answer("plugin:event|emit", (p) => {
      const { event, payload } = p as { event: string; payload: unknown };
      this.fire(event, payload);
      return null;
    });
    this.answer("plugin:event|emit_to", (p) => {
      const { target, event, payload } = p as { target: string; event: string; payload: unknown };
      if (target === this.label) this.fire(event, payload);
      return null;
    });
  }

  /**
   * Scripts the answer of a command: a function of the decoded arguments (its return value, or
   * the promise it returns, is the answer; a thrown value is the rejection) or a plain value.
   */
  answer(cmd: string, answer: Answer): this;
  answer(cmd: string, value: unknown): this;
  answer(cmd: string, answer: unknown): this {
    this.#answers.set(cmd, typeof answer === "function" ? (answer as Answer) : () => answer);
    return this;
  }

  /** Scripts a rejection with the given native error value. */
  reject(cmd: string, error: unknown): this {
    return this.answer(cmd, () => {
      throw error;
    });
  }

  callsOf(cmd: string): unknown[] {
    return this.calls.filter((c) => c.cmd === cmd).map((c) => c.payload);
  }

  invoke(cmd: string, payload?: unknown): Promise<unknown> {
    let decoded: unknown;
    if (payload instanceof ArrayBuffer) decoded = new Uint8Array(payload.slice(0));
    else if (ArrayBuffer.isView(payload)) decoded = new Uint8Array(payload.buffer.slice(payload.byteOffset, payload.byteOffset + payload.byteLength));
    else {
      try {
        decoded = JSON.parse(JSON.stringify(payload === undefined ? {} : payload));
      } catch (e) {
        return Promise.reject(String(e));
      }
    }
    const call = { cmd, payload: decoded };
    this.calls.push(call);
    const answer = this.#answers.get(cmd);
    if (!answer) return Promise.reject(`no scripted answer for ${cmd}`);
    try {
      return Promise.resolve(answer(decoded, call));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  /** Recorded and answered as `invoke` (the fake sends nothing, so there is nothing to batch). */
  invokeSoon(cmd: string, payload?: unknown): Promise<unknown> {
    return this.invoke(cmd, payload);
  }

  /** Recorded as the call "plugin:event|emit" {event, payload}; answered as scripted. */
  emit(event: string, payload: unknown): Promise<void> {
    return this.invoke("plugin:event|emit", { event, payload }).then(() => undefined);
  }

  listen(event: string, callback: (record: EventRecord<unknown>) => void): number {
    return this.#addListener(event, callback, false);
  }

  /** Like the shell's: a byte-array payload reaches these listeners as a Uint8Array. */
  listenBytes(event: string, callback: (record: EventRecord<unknown>) => void): number {
    return this.#addListener(event, callback, true);
  }

  #addListener(event: string, callback: (record: EventRecord<unknown>) => void, bytes: boolean): number {
    const id = this.#nextId++;
    if (!this.#listeners.has(event)) this.#listeners.set(event, new Map());
    this.#listeners.get(event)!.set(id, { callback, bytes });
    return id;
  }

  unlisten(event: string, id: number): void {
    this.#listeners.get(event)?.delete(id);
  }

  listenerCount(event: string): number {
    return this.#listeners.get(event)?.size ?? 0;
  }

  /** Delivers an event to this page's listeners, as the shell does. */
  fire(event: string, payload: unknown = null): void {
    const forEvent = this.#listeners.get(event);
    if (!forEvent) return;
    const isBytes = Array.isArray(payload) && payload.every((n) => Number.isInteger(n) && n >= 0 && n <= 255);
    const bytes = isBytes ? Uint8Array.from(payload as number[]) : payload;
    for (const [id, { callback, bytes: wantsBytes }] of [...forEvent]) callback({ event, id, payload: wantsBytes ? bytes : payload });
  }

  registerChannel(callback: (message: unknown) => void): number {
    const id = this.#nextId++;
    this.#channels.set(id, callback);
    return id;
  }

  unregisterChannel(id: number): void {
    this.#channels.delete(id);
  }

  /** Whether the page held its first-screen signal, and whether it has given it. */
  renderedHeld = false;
  renderedSent = false;

  holdRendered(): void {
    this.renderedHeld = true;
  }

  rendered(): void {
    this.renderedSent = true;
  }

  hasChannel(id: number): boolean {
    return this.#channels.has(id);
  }

  /** Sends a message on a channel the page registered (as the native side does). */
  channelMessage(id: number, message: unknown): void {
    this.#channels.get(id)?.(message);
  }
}

/** Installs a fresh fake as the page's bridge; `removeFakeBridge` takes it away again. */
export function installFakeBridge(label = "settings"): FakeBridge {
  const fake = new FakeBridge(label);
  Object.defineProperty(window, "__QUOREL__", { value: fake, configurable: true, writable: true });
  return fake;
}

export function removeFakeBridge(): void {
  delete (window as { __QUOREL__?: unknown }).__QUOREL__;
}
