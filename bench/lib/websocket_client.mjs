// The client side of the WebSocket protocol (RFC 6455), as much as talking to WebKit's remote
// inspector takes: the opening handshake over node:http, masked text frames out, and messages in
// of any size (a heap snapshot of a large page arrives as one text message of hundreds of MB,
// possibly in fragments), ping answered, close handled both ways.
import { createHash, randomBytes } from "node:crypto";
import { EventEmitter } from "node:events";
import { request } from "node:http";

const HANDSHAKE_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
const Op = { CONTINUATION: 0x0, TEXT: 0x1, BINARY: 0x2, CLOSE: 0x8, PING: 0x9, PONG: 0xa };

function encodeFrame(opcode, payload) {
  const length = payload.length;
  let header;
  if (length < 126) {
    header = Buffer.from([0x80 | opcode, 0x80 | length]);
  } else if (length < 65536) {
    header = Buffer.alloc(4);
    header[0] = 0x80 | opcode;
    header[1] = 0x80 | 126;
    header.writeUInt16BE(length, 2);
  } else {
    header = Buffer.alloc(10);
    header[0] = 0x80 | opcode;
    header[1] = 0x80 | 127;
    header.writeBigUInt64BE(BigInt(length), 2);
  }
  const mask = randomBytes(4);
  const masked = Buffer.alloc(length);
  for (let i = 0; i < length; i++) masked[i] = payload[i] ^ mask[i & 3];
  return Buffer.concat([header, mask, masked]);
}

/**
 * One open connection. Events: "message" (a Buffer: the text message's UTF-8 bytes), "close"
 * ({code, reason}) exactly once, "error".
 * Incoming data is kept as a list of chunks and read frame by frame, so a long message costs
 * one copy, not one per chunk.
 */
export class WebSocketClient extends EventEmitter {
  #socket;
  #chunks = [];
  #buffered = 0;
  #fragments = [];
  #closed = false;
  #started = false;

  // Nothing is read until start(): a server may send its first messages with the handshake's
  // answer, before the caller has had a chance to listen.
  constructor(socket, head) {
    super();
    this.#socket = socket;
    socket.setNoDelay(true);
    socket.on("data", (chunk) => this.#receive(chunk));
    socket.on("error", (error) => this.emit("error", error));
    socket.on("close", () => this.#finish(1006, ""));
    if (head?.length) this.#chunks.push(head), (this.#buffered += head.length);
  }

  /** Starts delivering messages (those that came already first). */
  start() {
    this.#started = true;
    this.#receive(null);
  }

  get isOpen() {
    return !this.#closed;
  }

  sendText(text) {
    if (this.#closed) throw new Error("the WebSocket is closed");
    this.#socket.write(encodeFrame(Op.TEXT, Buffer.from(text, "utf8")));
  }

  close(code = 1000) {
    if (this.#closed) return;
    const payload = Buffer.alloc(2);
    payload.writeUInt16BE(code, 0);
    this.#socket.write(encodeFrame(Op.CLOSE, payload));
    this.#socket.end();
    this.#finish(code, "");
  }

  #finish(code, reason) {
    if (this.#closed) return;
    this.#closed = true;
    this.#socket.destroy();
    this.emit("close", { code, reason });
  }

  // The first `n` buffered bytes as one Buffer (without taking them).
  #peek(n) {
    if (this.#chunks[0].length >= n) return this.#chunks[0].subarray(0, n);
    const joined = Buffer.concat(this.#chunks);
    this.#chunks = [joined];
    return joined.subarray(0, n);
  }

  #take(n) {
    const out = this.#peek(n);
    const first = this.#chunks[0];
    if (first.length === n) this.#chunks.shift();
    else this.#chunks[0] = first.subarray(n);
    this.#buffered -= n;
    return out;
  }

  #receive(chunk) {
    if (chunk) this.#chunks.push(chunk), (this.#buffered += chunk.length);
    if (!this.#started) return;
    while (!this.#closed && this.#buffered >= 2) {
      const start = this.#peek(2);
      let length = start[1] & 0x7f;
      let headerLength = 2;
      if (length === 126) headerLength = 4;
      else if (length === 127) headerLength = 10;
      if (start[1] & 0x80) headerLength += 4; // a server never masks, but tolerate it
      if (this.#buffered < headerLength) return;
      const header = this.#peek(headerLength);
      if (length === 126) length = header.readUInt16BE(2);
      else if (length === 127) length = Number(header.readBigUInt64BE(2));
      if (this.#buffered < headerLength + length) return;
      this.#take(headerLength);
      const payload = Buffer.from(this.#take(length));
      if (header[1] & 0x80) {
        const mask = header.subarray(headerLength - 4, headerLength);
        for (let i = 0; i < payload.length; i++) payload[i] ^= mask[i & 3];
      }
      this.#frame((header[0] & 0x80) !== 0, header[0] & 0x0f, payload);
    }
  }

  #frame(fin, opcode, payload) {
    if (opcode === Op.PING) return this.#socket.write(encodeFrame(Op.PONG, payload));
    if (opcode === Op.PONG) return;
    if (opcode === Op.CLOSE) {
      const code = payload.length >= 2 ? payload.readUInt16BE(0) : 1005;
      const reason = payload.length > 2 ? payload.subarray(2).toString("utf8") : "";
      try {
        this.#socket.write(encodeFrame(Op.CLOSE, payload.subarray(0, 2)));
      } catch {
        // the peer has gone already
      }
      return this.#finish(code, reason);
    }
    this.#fragments.push(payload);
    if (!fin) return;
    const message = this.#fragments.length === 1 ? this.#fragments[0] : Buffer.concat(this.#fragments);
    this.#fragments = [];
    this.emit("message", message);
  }
}

/**
 * Opens ws://host:port/path; resolves the connection once the server has switched protocols. Its
 * messages come once the caller has listened and called start().
 */
export function connectWebSocket(url, { timeoutMs = 30_000 } = {}) {
  const { hostname, port, pathname, search } = new URL(url);
  const key = randomBytes(16).toString("base64");
  const expected = createHash("sha1").update(key + HANDSHAKE_GUID).digest("base64");
  return new Promise((resolve, reject) => {
    const req = request({
      host: hostname,
      port,
      path: pathname + search,
      headers: { Connection: "Upgrade", Upgrade: "websocket", "Sec-WebSocket-Key": key, "Sec-WebSocket-Version": "13" },
      timeout: timeoutMs,
    });
    req.once("upgrade", (res, socket, head) => {
      if (res.headers["sec-websocket-accept"] !== expected) {
        socket.destroy();
        return reject(new Error(`${url}: the server answered the handshake with a wrong accept value`));
      }
      socket.setTimeout(0);
      resolve(new WebSocketClient(socket, head));
    });
    req.once("response", (res) => reject(new Error(`${url}: the server answered ${res.statusCode} instead of switching protocols`)));
    req.once("timeout", () => req.destroy(new Error(`${url}: no answer to the handshake within ${timeoutMs} ms`)));
    req.once("error", reject);
    req.end();
  });
}
