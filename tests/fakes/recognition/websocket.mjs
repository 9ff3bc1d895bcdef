// The server side of the WebSocket protocol (RFC 6455), just what the recognition stand-in needs:
// the opening handshake over node:http's "upgrade" event, masked client frames (fragmented
// messages, ping, close), unmasked server frames, and an abrupt drop for fault scripts.
import { createHash } from "node:crypto";
import { EventEmitter } from "node:events";

const HANDSHAKE_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
// A dictation chunk is 3200 bytes; nothing legitimate comes near this.
const MAX_MESSAGE_BYTES = 16 * 1024 * 1024;
const CLOSE_WAIT_MS = 2000;

const Op = { CONTINUATION: 0x0, TEXT: 0x1, BINARY: 0x2, CLOSE: 0x8, PING: 0x9, PONG: 0xa };

export function acceptKey(key) {
  return createHash("sha1").update(key + HANDSHAKE_GUID).digest("base64");
}

/**
 * Completes the opening handshake of an "upgrade" request. Answers 400 and returns null for a
 * request that is not a version-13 WebSocket handshake.
 */
export function acceptWebSocket(req, socket, head) {
  const key = req.headers["sec-websocket-key"];
  const upgrade = String(req.headers.upgrade ?? "").toLowerCase();
  const version = req.headers["sec-websocket-version"];
  if (req.method !== "GET" || upgrade !== "websocket" || !key || version !== "13") {
    socket.end("HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    return null;
  }
  socket.write(
    "HTTP/1.1 101 Switching Protocols\r\n" +
      "Upgrade: websocket\r\n" +
      "Connection: Upgrade\r\n" +
      `Sec-WebSocket-Accept: ${acceptKey(key)}\r\n\r\n`,
  );
  return new WebSocketConnection(socket, head);
}

function encodeFrame(opcode, payload) {
  const length = payload.length;
  let header;
  if (length < 126) {
    header = Buffer.from([0x80 | opcode, length]);
  } else if (length < 65536) {
    header = Buffer.alloc(4);
    header[0] = 0x80 | opcode;
    header[1] = 126;
    header.writeUInt16BE(length, 2);
  } else {
    header = Buffer.alloc(10);
    header[0] = 0x80 | opcode;
    header[1] = 127;
    header.writeBigUInt64BE(BigInt(length), 2);
  }
  return Buffer.concat([header, payload]);
}

/**
 * One accepted connection. Events: "text" (string), "binary" (Buffer), "close" ({code, reason,
 * clean}) exactly once, "protocolError" (Error) for protocol violations (the connection is then closed).
 */
export class WebSocketConnection extends EventEmitter {
  #socket;
  #pending = Buffer.alloc(0);
  #fragments = [];
  #fragmentOpcode = null;
  #fragmentBytes = 0;
  #closeSent = false;
  #closed = false;
  #closeTimer = null;

  constructor(socket, head) {
    super();
    this.#socket = socket;
    socket.setNoDelay(true);
    socket.on("data", (chunk) => this.#receive(chunk));
    socket.on("error", () => {}); // a reset peer ends up in "close" below
    socket.on("close", () => this.#finish(1006, "", false));
    if (head && head.length) queueMicrotask(() => this.#receive(head));
  }

  get isOpen() {
    return !this.#closed && !this.#closeSent;
  }

  sendText(text) {
    this.#write(Op.TEXT, Buffer.from(text, "utf8"));
  }

  sendBinary(bytes) {
    this.#write(Op.BINARY, Buffer.from(bytes));
  }

  /** Starts the closing handshake; the TCP connection ends when the peer answers or after 2 s. */
  close(code = 1000, reason = "") {
    if (this.#closed || this.#closeSent) return;
    const reasonBytes = Buffer.from(reason, "utf8").subarray(0, 123);
    const payload = Buffer.alloc(2 + reasonBytes.length);
    payload.writeUInt16BE(code, 0);
    reasonBytes.copy(payload, 2);
    this.#socket.write(encodeFrame(Op.CLOSE, payload));
    this.#closeSent = true;
    this.#closeTimer = setTimeout(() => this.#socket.destroy(), CLOSE_WAIT_MS);
    this.#closeTimer.unref?.();
  }

  /** Drops the TCP connection without a close frame (a network failure, as the peer sees it). */
  terminate() {
    this.#socket.destroy();
  }

  #write(opcode, payload) {
    if (this.#closed || this.#closeSent) return;
    this.#socket.write(encodeFrame(opcode, payload));
  }

  #finish(code, reason, clean) {
    if (this.#closed) return;
    this.#closed = true;
    clearTimeout(this.#closeTimer);
    this.emit("close", { code, reason, clean });
  }

  #fail(code, message) {
    this.emit("protocolError", new Error(message));
    this.close(code, message);
  }

  #receive(chunk) {
    this.#pending = this.#pending.length ? Buffer.concat([this.#pending, chunk]) : chunk;
    while (!this.#closed) {
      const frame = this.#parseFrame();
      if (!frame) return;
      this.#handleFrame(frame);
    }
  }

  #parseFrame() {
    const buf = this.#pending;
    if (buf.length < 2) return null;
    const fin = (buf[0] & 0x80) !== 0;
    const rsv = buf[0] & 0x70;
    const opcode = buf[0] & 0x0f;
    const masked = (buf[1] & 0x80) !== 0;
    let length = buf[1] & 0x7f;
    let offset = 2;
    if (length === 126) {
      if (buf.length < 4) return null;
      length = buf.readUInt16BE(2);
      offset = 4;
    } else if (length === 127) {
      if (buf.length < 10) return null;
      const big = buf.readBigUInt64BE(2);
      if (big > BigInt(MAX_MESSAGE_BYTES)) {
        this.#pending = Buffer.alloc(0);
        this.#fail(1009, "message too big");
        return null;
      }
      length = Number(big);
      offset = 10;
    }
    if (!masked || rsv) {
      this.#pending = Buffer.alloc(0);
      this.#fail(1002, masked ? "reserved bits set" : "client frames must be masked");
      return null;
    }
    if (buf.length < offset + 4 + length) return null;
    const mask = buf.subarray(offset, offset + 4);
    const payload = Buffer.from(buf.subarray(offset + 4, offset + 4 + length));
    for (let i = 0; i < payload.length; i++) payload[i] ^= mask[i & 3];
    this.#pending = buf.subarray(offset + 4 + length);
    return { fin, opcode, payload };
  }

  #handleFrame({ fin, opcode, payload }) {
    if (opcode >= 0x8) {
      if (!fin || payload.length > 125) return this.#fail(1002, "bad control frame");
      if (opcode === Op.PING) return this.#write(Op.PONG, payload);
      if (opcode === Op.PONG) return;
      if (opcode === Op.CLOSE) {
        const code = payload.length >= 2 ? payload.readUInt16BE(0) : 1005;
        const reason = payload.length > 2 ? payload.subarray(2).toString("utf8") : "";
        if (!this.#closeSent) {
          // Echo the peer's close, then let it end the TCP connection.
          const echo = payload.length >= 2 ? payload.subarray(0, 2) : Buffer.alloc(0);
          this.#socket.write(encodeFrame(Op.CLOSE, echo));
          this.#closeSent = true;
        }
        this.#socket.end();
        this.#finish(code, reason, true);
        return;
      }
      return this.#fail(1002, `unknown opcode ${opcode}`);
    }
    if (opcode === Op.CONTINUATION) {
      if (this.#fragmentOpcode === null) return this.#fail(1002, "continuation without a message");
    } else if (opcode === Op.TEXT || opcode === Op.BINARY) {
      if (this.#fragmentOpcode !== null) return this.#fail(1002, "new message inside a fragmented one");
      this.#fragmentOpcode = opcode;
    } else {
      return this.#fail(1002, `unknown opcode ${opcode}`);
    }
    this.#fragmentBytes += payload.length;
    if (this.#fragmentBytes > MAX_MESSAGE_BYTES) return this.#fail(1009, "message too big");
    this.#fragments.push(payload);
    if (!fin) return;
    const message = Buffer.concat(this.#fragments);
    const messageOpcode = this.#fragmentOpcode;
    this.#fragments = [];
    this.#fragmentOpcode = null;
    this.#fragmentBytes = 0;
    if (messageOpcode === Op.TEXT) {
      let text;
      try {
        text = new TextDecoder("utf-8", { fatal: true }).decode(message);
      } catch {
        return this.#fail(1007, "text frame is not UTF-8");
      }
      this.emit("text", text);
    } else {
      this.emit("binary", message);
    }
  }
}
