// Injected into the top frame of every webview of the application, at document start, before any
// page script. The front end's platform/ modules are its only users. The shell replaces
// __QUOREL_LABEL__ with the window's label and __QUOREL_KEY__ with the bridge key (JSON strings)
// when it installs the script. The key stays inside this closure: frames the script is not given
// to (an embedded or sandboxed frame) cannot send it, and the shell refuses their messages.
//
// Protocol (one script message handler, "quorel", with reply):
//   page → native: postMessage(JSON text of {cmd, payload, key} or {cmd, bytes: base64, key})
//                  cmd is a program command name or "plugin:NAME|CMD";
//                  the reply is {ok: value} or {err: value}; invoke() rejects with value as is.
//                  A large answer comes as {reply: token}: its text is fetched once from
//                  /__reply/<token> on the app's own origin.
//   native → page: __QUOREL__.dispatch(event, payload)      an event to this window
//                  __QUOREL__.dispatchBytes(event, base64)  an event whose payload is a byte
//                                                           array, sent compactly; decoded once:
//                                                           listen() listeners get the same array
//                                                           of numbers, listenBytes() listeners
//                                                           a Uint8Array of the bytes
//                  (both called from one unchanging function body per form, the event name and
//                  the payload passed as its arguments, not written into a script per event)
//                  __QUOREL__.channelMessage(id, message)   a message on a per-call channel
//   channel arguments serialise as {"__quorelChannel": id}.
//   page → native: {cmd: "__listening", payload: {events: [names]}} whenever the set of event
//                  names with listeners changes; the shell sends a window only those events.
//                  {cmd: "__rendered"} once the loaded page has painted its first frame; the
//                  shell then starts the next window's page.
(() => {
  if (window.__QUOREL__) return;
  const handler = window.webkit.messageHandlers.quorel;
  // Taken before any page script runs, so a page's own wrapper never sees the answers.
  const fetchReply = window.fetch.bind(window);
  const key = __QUOREL_KEY__;
  const listeners = new Map();
  const channels = new Map();
  let nextId = 1;
  // False while the shell has not yet been told of a change to the listened event names.
  let announced = true;

  const announce = () => {
    if (announced) return;
    announced = true;
    const text = JSON.stringify({ cmd: "__listening", payload: { events: [...listeners.keys()] }, key });
    handler.postMessage(text).catch((e) => console.error(e));
  };

  // Batched to one message per task; a call made before then sends it first, so an event the
  // call causes is never sent before the shell knows the page listens for it.
  const listenersChanged = () => {
    if (!announced) return;
    announced = false;
    queueMicrotask(announce);
  };

  const fromBase64 = (text) => {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  };

  // Calls every listener of `event`: plain ones with `plain()`, byte listeners with `bytes()`;
  // each form is made once, and only when some listener takes it.
  const deliver = (event, plain, bytes) => {
    const forEvent = listeners.get(event);
    if (!forEvent) return;
    let plainValue;
    let bytesValue;
    let madePlain = false;
    let madeBytes = false;
    for (const [id, entry] of [...forEvent]) {
      let payload;
      if (entry.bytes) {
        if (!madeBytes) [bytesValue, madeBytes] = [bytes(), true];
        payload = bytesValue;
      } else {
        if (!madePlain) [plainValue, madePlain] = [plain(), true];
        payload = plainValue;
      }
      try {
        entry.callback({ event, id, payload });
      } catch (e) {
        console.error(e);
      }
    }
  };

  const addListener = (event, callback, bytes) => {
    const id = nextId++;
    if (!listeners.has(event)) {
      listeners.set(event, new Map());
      listenersChanged();
    }
    listeners.get(event).set(id, { callback, bytes });
    return id;
  };

  const toBase64 = (view) => {
    const bytes = new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  };

  const internals = {
    label: __QUOREL_LABEL__,

    invoke(cmd, payload) {
      announce();
      let message;
      if (payload instanceof ArrayBuffer) message = { cmd, bytes: toBase64(new Uint8Array(payload)) };
      else if (ArrayBuffer.isView(payload)) message = { cmd, bytes: toBase64(payload) };
      else message = { cmd, payload: payload === undefined ? {} : payload };
      message.key = key;
      let text;
      try {
        text = JSON.stringify(message);
      } catch (e) {
        return Promise.reject(String(e));
      }
      const unwrap = (answer) => {
        if (answer && Object.prototype.hasOwnProperty.call(answer, "err")) throw answer.err;
        return answer ? answer.ok : undefined;
      };
      return handler.postMessage(text).then((reply) => {
        const answer = typeof reply === "string" ? JSON.parse(reply) : reply;
        if (answer && typeof answer.reply === "string")
          return fetchReply("/__reply/" + answer.reply, { cache: "no-store" }).then((response) => {
            if (!response.ok) throw `the answer could not be fetched (${response.status})`;
            return response.json().then(unwrap);
          });
        return unwrap(answer);
      });
    },

    listen(event, callback) {
      return addListener(event, callback, false);
    },

    // Like listen, for an event whose payload is a byte array: the callback's payload is a
    // Uint8Array of it (any other payload is passed as it is). Listeners share one array.
    listenBytes(event, callback) {
      return addListener(event, callback, true);
    },

    unlisten(event, id) {
      const forEvent = listeners.get(event);
      if (!forEvent) return;
      forEvent.delete(id);
      if (forEvent.size === 0) {
        listeners.delete(event);
        listenersChanged();
      }
    },

    dispatch(event, payload) {
      const asBytes = () => (Array.isArray(payload) && payload.every((n) => Number.isInteger(n) && n >= 0 && n <= 255) ? Uint8Array.from(payload) : payload);
      deliver(event, () => payload, asBytes);
    },

    dispatchBytes(event, base64) {
      if (!listeners.has(event)) return;
      const bytes = fromBase64(base64);
      deliver(event, () => Array.from(bytes), () => bytes);
    },

    registerChannel(callback) {
      const id = nextId++;
      channels.set(id, callback);
      return id;
    },

    unregisterChannel(id) {
      channels.delete(id);
    },

    channelMessage(id, message) {
      const callback = channels.get(id);
      if (callback) callback(message);
    },
  };

  window.addEventListener(
    "load",
    () => requestAnimationFrame(() => requestAnimationFrame(() => handler.postMessage(JSON.stringify({ cmd: "__rendered", key })).catch(() => {}))),
    { once: true },
  );

  Object.defineProperty(window, "__QUOREL__", { value: Object.freeze(internals), writable: false, configurable: false });
})();
