// The one module that reads the object the shell injects into every webview (`__QUOREL__`).
// Everything else reaches the native side through the functions exported here and the facility
// wrappers beside this file.

export interface EventRecord<T> {
  event: string;
  id: number;
  payload: T;
}

export type EventHandler<T> = (record: EventRecord<T>) => void;
export type UnlistenFn = () => void;

/** The injected object, as the shell's bridge script defines it. */
export interface NativeBridge {
  readonly label: string;
  invoke(cmd: string, payload?: unknown): Promise<unknown>;
  /** As `invoke`, sent together with this task's other such calls when the task ends. */
  invokeSoon(cmd: string, payload?: unknown): Promise<unknown>;
  /** Emits to every window; this window's listeners hear it when the shell has answered. */
  emit(event: string, payload: unknown): Promise<void>;
  listen(event: string, callback: (record: EventRecord<unknown>) => void): number;
  listenBytes(event: string, callback: (record: EventRecord<unknown>) => void): number;
  unlisten(event: string, id: number): void;
  registerChannel(callback: (message: unknown) => void): number;
  unregisterChannel(id: number): void;
  holdRendered(): void;
  rendered(): void;
}

declare global {
  interface Window {
    __QUOREL__?: NativeBridge;
  }
}

/** The text a call rejects with when the page runs outside the shell (a plain browser). */
export const BRIDGE_UNAVAILABLE = "native bridge unavailable";

// Read on every call, not cached: tests install and remove a fake between cases.
function nativeBridge(): NativeBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__QUOREL__;
}

/** The label of the window this page runs in, or null outside the shell. */
export function windowLabel(): string | null {
  return nativeBridge()?.label ?? null;
}

/**
 * Tells the shell that this page's first frame is a placeholder: the next window's page starts
 * loading only once `firstScreenShown` is called (or after the shell's own limit). Call it before
 * the page's load event.
 */
export function holdFirstScreenSignal(): void {
  nativeBridge()?.holdRendered();
}

/** This page's first screen is up: the shell starts the next window's page after its frame. */
export function firstScreenShown(): void {
  nativeBridge()?.rendered();
}

/**
 * Calls a program command or a facility command ("plugin:NAME|CMD"). Rejects with the native
 * error value as it is (an error text is a plain string).
 */
export function invoke<T = unknown>(cmd: string, payload?: Record<string, unknown> | ArrayBuffer | ArrayBufferView): Promise<T> {
  const bridge = nativeBridge();
  if (!bridge) return Promise.reject(BRIDGE_UNAVAILABLE);
  try {
    return counted(bridge.invoke(cmd, payload ?? {}) as Promise<T>);
  } catch (error) {
    return Promise.reject(error);
  }
}

// The `invoke` calls not answered yet, and when the last was made or answered: what
// `whenCallsQuiet` watches (the unawaited `invokeSoon` calls are left out).
let callsInFlight = 0;
let lastCallActivity = -Infinity;

function counted<T>(call: Promise<T>): Promise<T> {
  callsInFlight++;
  lastCallActivity = performance.now();
  const settled = () => {
    callsInFlight--;
    lastCallActivity = performance.now();
  };
  call.then(settled, settled);
  return call;
}

/**
 * Settles once no `invoke` call has been waiting for its answer for `quietMs` (the page has what
 * it asked for), or after `limitMs` at the latest.
 */
export function whenCallsQuiet(quietMs: number, limitMs: number): Promise<void> {
  const deadline = performance.now() + limitMs;
  return new Promise((resolve) => {
    const check = () => {
      const now = performance.now();
      const quietFor = callsInFlight === 0 ? now - lastCallActivity : 0;
      if (quietFor >= quietMs || now >= deadline) return resolve();
      setTimeout(check, Math.min(quietMs - quietFor, deadline - now));
    };
    check();
  });
}

/**
 * As `invoke`, for a call whose answer nobody waits on at once (a log line, a breadcrumb): the
 * calls made this way during one task go to the shell as one message when the task ends (or
 * before the next `invoke`, or when the page is hidden), each still routed and answered on its
 * own, in the order made.
 */
export function invokeSoon<T = unknown>(cmd: string, payload?: Record<string, unknown>): Promise<T> {
  const bridge = nativeBridge();
  if (!bridge) return Promise.reject(BRIDGE_UNAVAILABLE);
  try {
    return bridge.invokeSoon(cmd, payload ?? {}) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

/**
 * Listens for an event delivered to this window. Resolves to the function that removes the
 * listener; calling it more than once is harmless.
 */
export function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  const bridge = nativeBridge();
  if (!bridge) return Promise.reject(BRIDGE_UNAVAILABLE);
  const id = bridge.listen(event, handler as (record: EventRecord<unknown>) => void);
  let active = true;
  return Promise.resolve(() => {
    if (!active) return;
    active = false;
    bridge.unlisten(event, id);
  });
}

/**
 * Like `listen`, for an event whose payload is a byte array (audio chunks): the handler's payload
 * is a Uint8Array of the bytes, decoded once and shared by every such listener (read it, never
 * change it); a payload that is not a byte array comes as it is.
 */
export function listenBytes(event: string, handler: EventHandler<unknown>): Promise<UnlistenFn> {
  const bridge = nativeBridge();
  if (!bridge) return Promise.reject(BRIDGE_UNAVAILABLE);
  const id = bridge.listenBytes(event, handler);
  let active = true;
  return Promise.resolve(() => {
    if (!active) return;
    active = false;
    bridge.unlisten(event, id);
  });
}

/** Like `listen`, for the next event only. */
export function once<T = unknown>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  let unlistenFn: UnlistenFn | undefined;
  let fired = false;
  return listen<T>(event, (record) => {
    if (fired) return;
    fired = true;
    unlistenFn?.();
    handler(record);
  }).then((fn) => {
    unlistenFn = fn;
    if (fired) fn();
    return fn;
  });
}

/** Removes a listener by the id its handler saw in `record.id`. */
export function unlisten(event: string, id: number): void {
  nativeBridge()?.unlisten(event, id);
}

/**
 * Delivers an event to every window, this one included. Sent with this task's other such calls
 * (see `invokeSoon`); this window's listeners hear it when the shell has answered, after the
 * events the shell had for this window before it, as if the shell had delivered it.
 */
export function emit(event: string, payload?: unknown): Promise<void> {
  const bridge = nativeBridge();
  if (!bridge) return Promise.reject(BRIDGE_UNAVAILABLE);
  try {
    return bridge.emit(event, payload ?? null);
  } catch (error) {
    return Promise.reject(error);
  }
}

/** Delivers an event to the one window with that label. */
export function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  return invoke<null>("plugin:event|emit_to", { target, event, payload: payload ?? null }).then(() => undefined);
}

/**
 * A per-call message channel: pass it as an argument of `invoke`; the native side's messages
 * reach `onmessage` in order. Serialises as {"__quorelChannel": id}. Call `close` once the call
 * has ended so the page stops holding the callback.
 */
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void = () => {};
  #closed = false;

  constructor(onmessage?: (message: T) => void) {
    if (onmessage) this.onmessage = onmessage;
    const bridge = nativeBridge();
    if (!bridge) throw new Error(BRIDGE_UNAVAILABLE);
    this.id = bridge.registerChannel((message) => {
      if (!this.#closed) this.onmessage(message as T);
    });
  }

  close(): void {
    if (this.#closed) return;
    this.#closed = true;
    nativeBridge()?.unregisterChannel(this.id);
  }

  toJSON(): { __quorelChannel: number } {
    return { __quorelChannel: this.id };
  }
}
