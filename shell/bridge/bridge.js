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
//                  __QUOREL__.dispatchAll([[0, event, payload] | [1, event, base64], …])
//                                                           several events of one turn of the
//                                                           shell's loop in one call, each
//                                                           dispatched as above, in order
//                  __QUOREL__.channelMessage(id, message)   a message on a per-call channel
//   channel arguments serialise as {"__quorelChannel": id}.
//   page → native: {cmd: "__batch", payload: {calls: [{cmd, payload}, …]}} the calls made with
//                  invokeSoon (and emit) during one task, sent together at its end (or before the
//                  next invoke, or when the page is hidden); the reply is {ok: [answer, …]}, one
//                  {ok}/{err} per call, in order.
//                  emit(event, payload) sends "plugin:event|emit" with exceptCaller: the shell
//                  delivers to every other window and answers after the events it had queued for
//                  this one; the page then delivers the event to its own listeners.
//   page → native: {cmd: "__listening", payload: {events: [names]}} whenever the set of event
//                  names with listeners changes; the shell sends a window only those events.
//                  {cmd: "__rendered"} once the loaded page has painted its first frame; the
//                  shell then starts the next window's page. A page whose first frame is only a
//                  placeholder calls __QUOREL__.holdRendered() before its load event and
//                  __QUOREL__.rendered() once its real first screen is up: the message is then
//                  sent after that screen's frame instead.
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
  // Whether the page tells the shell of its first screen itself, and whether that was told.
  let heldRendered = false;
  let renderedSent = false;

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

  // A large answer (megabytes: a long history) is read without holding the page for its whole
  // text at once: each piece of the body is decoded as it arrives, a little at a time, and an
  // answer that is an array of objects is parsed in slices between other tasks. Each slice is
  // cut after a "}" followed by ",{" and parsed as an array of its own; a slice that parses is
  // whole elements of the answer's array (its text starts at an element, and a cut inside an
  // element leaves a string or an object open, which JSON.parse refuses), and a slice that does
  // not makes the whole text parse in one piece, as before.
  const DECODE_STEP = 64 * 1024;
  const PARSE_STEP = 96 * 1024;
  const ARRAY_HEAD = '{"ok":[';
  const ARRAY_TAIL = "]}";
  // Taken before any page script runs, like fetchReply.
  const Decoder = window.TextDecoder;
  const TaskChannel = window.MessageChannel;
  const nextTask = () =>
    new Promise((resume) => {
      const channel = new TaskChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        resume();
      };
      channel.port2.postMessage(null);
    });
  const readLargeAnswer = async (response) => {
    if (!response.body || typeof Decoder !== "function" || typeof TaskChannel !== "function") return response.json();
    const reader = response.body.getReader();
    const decoder = new Decoder();
    const parts = [];
    for (;;) {
      const { value, done } = await reader.read();
      if (done) break;
      for (let at = 0; at < value.length; at += DECODE_STEP) {
        if (at > 0) await nextTask();
        parts.push(decoder.decode(value.subarray(at, at + DECODE_STEP), { stream: true }));
      }
    }
    parts.push(decoder.decode());
    const text = parts.join("");
    const end = text.length - ARRAY_TAIL.length;
    if (text.length < 2 * PARSE_STEP || !text.startsWith(ARRAY_HEAD) || !text.endsWith(ARRAY_TAIL)) return JSON.parse(text);
    let items = [];
    let at = ARRAY_HEAD.length;
    while (at < end) {
      await nextTask();
      let cut = text.indexOf("},{", at + PARSE_STEP);
      cut = cut < 0 || cut >= end ? end : cut + 1;
      let slice;
      try {
        slice = JSON.parse("[" + text.slice(at, cut) + "]");
      } catch {
        return JSON.parse(text);
      }
      items = items.length ? items.concat(slice) : slice;
      // Past the comma between two elements.
      at = cut + 1;
    }
    return { ok: items };
  };

  const toBase64 = (view) => {
    const bytes = new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  };

  // A reply's answer object: {ok}/{err}, fetched first when it stands for a large answer.
  const answerOf = (reply) => {
    const answer = typeof reply === "string" ? JSON.parse(reply) : reply;
    if (answer && typeof answer.reply === "string")
      return fetchReply("/__reply/" + answer.reply, { cache: "no-store" }).then((response) => {
        if (!response.ok) throw `the answer could not be fetched (${response.status})`;
        return readLargeAnswer(response);
      });
    return answer;
  };
  const unwrap = (answer) => {
    if (answer && Object.prototype.hasOwnProperty.call(answer, "err")) throw answer.err;
    return answer ? answer.ok : undefined;
  };

  // Calls nobody waits on at once (a log line, a breadcrumb, an event emitted), made during one
  // task, go to the shell as one message when the task ends, instead of a message each: each
  // is still routed on its own, in order, and gets its own answer. A call through invoke sends
  // them first, so the order of all calls is kept.
  let soon = [];
  const flushSoon = () => {
    if (!soon.length) return;
    const calls = soon;
    soon = [];
    announce();
    const text = '{"cmd":"__batch","payload":{"calls":[' + calls.map((c) => c.text).join(",") + ']},"key":' + JSON.stringify(key) + "}";
    let sent;
    try {
      sent = handler.postMessage(text);
    } catch (e) {
      calls.forEach((c) => c.fail(String(e)));
      return;
    }
    sent
      .then(answerOf)
      .then(unwrap)
      .then(
        (answers) =>
          calls.forEach((c, i) => {
            try {
              c.settle(unwrap(Array.isArray(answers) ? answers[i] : { err: "the batch's answer is not a list" }));
            } catch (e) {
              c.fail(e);
            }
          }),
        (e) => calls.forEach((c) => c.fail(e)),
      );
  };
  const invokeSoon = (cmd, payload) => {
    let text;
    try {
      text = JSON.stringify({ cmd, payload: payload === undefined ? {} : payload });
    } catch (e) {
      return Promise.reject(String(e));
    }
    return new Promise((settle, fail) => {
      if (!soon.length) queueMicrotask(flushSoon);
      soon.push({ text, settle, fail });
    });
  };
  // Nothing made before the page goes is lost: the page's own pagehide handlers run later, and
  // what they send goes at the end of their task.
  window.addEventListener("pagehide", flushSoon);

  const internals = {
    label: __QUOREL_LABEL__,

    invoke(cmd, payload) {
      flushSoon();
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
      return handler.postMessage(text).then(answerOf).then(unwrap);
    },

    // As invoke, for a call whose answer nobody waits on at once: sent with the other such calls
    // of this task when it ends.
    invokeSoon(cmd, payload) {
      return invokeSoon(cmd, payload);
    },

    // An event to every window, this one included: the other windows get it from the shell, this
    // one's listeners when the shell has answered (where its delivery would have come), with the
    // payload as the shell would have delivered it (its JSON form).
    emit(event, payload) {
      const value = payload === undefined ? null : payload;
      let delivered;
      try {
        // What a payload without a JSON form (a function) reaches the shell as.
        delivered = JSON.stringify(value) ?? "null";
      } catch (e) {
        return Promise.reject(String(e));
      }
      return invokeSoon("plugin:event|emit", { event, payload: value, exceptCaller: true }).then(() => {
        internals.dispatch(event, JSON.parse(delivered));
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

    dispatchAll(events) {
      for (const [bytes, event, payload] of events) {
        if (bytes) internals.dispatchBytes(event, payload);
        else internals.dispatch(event, payload);
      }
    },

    registerChannel(callback) {
      const id = nextId++;
      channels.set(id, callback);
      return id;
    },

    unregisterChannel(id) {
      channels.delete(id);
    },

    // The next window's page waits for this one's first screen, not for its first frame.
    holdRendered() {
      heldRendered = true;
    },

    // Sent once, after the frame that shows what the page has now (two frames: the first may be
    // committed before it is drawn).
    rendered() {
      if (renderedSent) return;
      renderedSent = true;
      requestAnimationFrame(() => requestAnimationFrame(() => handler.postMessage(JSON.stringify({ cmd: "__rendered", key })).catch(() => {})));
    },

    channelMessage(id, message) {
      const callback = channels.get(id);
      if (callback) callback(message);
    },
  };

  window.addEventListener("load", () => heldRendered || internals.rendered(), { once: true });

  Object.defineProperty(window, "__QUOREL__", { value: Object.freeze(internals), writable: false, configurable: false });
})();
