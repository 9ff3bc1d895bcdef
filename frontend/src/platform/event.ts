// The event facility: events between windows and from the native side.
export { emit, emitTo, listen, listenBytes, once, unlisten } from "./bridge";
export type { EventHandler, EventRecord, UnlistenFn } from "./bridge";
