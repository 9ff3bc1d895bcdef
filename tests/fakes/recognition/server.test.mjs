// Tests of the recognition stand-in. Run: node --experimental-websocket --test tests/fakes/recognition/
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmodSync, mkdtempSync, writeFileSync } from "node:fs";
import { connect as netConnect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { issueKey, verifyKey } from "./keys.mjs";
import { parseWordLine } from "./live.mjs";
import { startRecognitionStandIn } from "./server.mjs";
import { connect, joined, sendAudio, silence, startMessage, tone, waitFor } from "./testClient.mjs";

const SECRET = "test-secret";

async function session(standIn, script, start = {}) {
  standIn.setScript(script);
  const client = connect(standIn.url);
  await client.opened;
  client.ws.send(JSON.stringify(startMessage(standIn.issueKey("org-1"), start)));
  return client;
}

describe("keys", () => {
  it("are signed, expire and are good for one session", () => {
    const now = 1_000_000;
    const key = issueKey({ organizationId: "o1", secret: SECRET, ttlMs: 1000, now });
    const used = new Map();
    const [body, mac] = key.split(".");
    const cases = [
      { key, opts: { secret: "other" }, reason: "bad signature" },
      { key: `${body}x.${mac}`, opts: {}, reason: "bad signature" },
      { key: "sk-whatever", opts: {}, reason: "malformed key" },
      { key: `${key}.extra`, opts: {}, reason: "malformed key" },
      { key, opts: { now: now + 1000 }, reason: "expired key" },
    ];
    for (const c of cases) assert.equal(verifyKey(c.key, { secret: SECRET, now, ...c.opts }).reason, c.reason, c.key);
    assert.deepEqual(verifyKey(key, { secret: SECRET, now, used }).organizationId, "o1");
    assert.equal(verifyKey(key, { secret: SECRET, now, used }).reason, "key already used");
  });
});

describe("pocketsphinx output", () => {
  it("turns word lines into tokens and skips fillers and hypothesis lines", () => {
    const cases = [
      ["hello 0.300 0.550 0.849405", { word: "hello", start_ms: 300, end_ms: 550 }],
      ["the(2) 0.650 0.940 0.088224", { word: "the", start_ms: 650, end_ms: 940 }],
      ["<sil> 0.560 0.640 0.977553", null],
      ["</s> 1.540 1.660 1.000000", null],
      ["[NOISE] 1.0 1.2 0.5", null],
      ["++UH++ 1.0 1.2 0.5", null],
      ["well the artist", null],
      ["", null],
    ];
    for (const [line, expected] of cases) assert.deepEqual(parseWordLine(line), expected, line);
  });
});

describe("scripted recognition", () => {
  let standIn;
  before(async () => {
    standIn = await startRecognitionStandIn({ port: 0, secret: SECRET });
  });
  after(() => standIn.close());

  it("answers audio with non-final then final tokens, and the end-of-audio frame with the rest, <fin> and finished", async () => {
    const client = await session(standIn, { text: "Hello big world.", msPerToken: 200, speakers: ["2"], language: "en" });
    sendAudio(client, tone(500));
    await client.waitMessage((m) => m.total_audio_proc_ms === 500, "progress to 500 ms");
    const live = client.messages.flatMap((m) => m.tokens);
    // Each word is heard non-final first, and final from the next word on.
    const seen = live.map((t) => `${t.text}/${t.is_final}`).filter((v, i, all) => v !== all[i - 1]);
    assert.deepEqual(seen, ["Hello/false", "Hello/true", " big/false"]);
    assert.equal(live[0].speaker, "2");
    assert.equal(live[0].language, "en");

    client.ws.send("");
    await client.waitMessage((m) => m.finished, "finished");
    await client.closed();
    const last = client.messages.at(-2);
    assert.deepEqual(
      last.tokens.map((t) => t.text),
      [" big", " world.", "<fin>"],
    );
    assert.equal(joined(client.messages), "Hello big world.");
    assert.equal(client.close.code, 1000);

    const record = standIn.sessions.at(-1);
    assert.equal(record.start.api_key, "<redacted>");
    assert.deepEqual(record.startKeys.slice(0, 5), ["api_key", "model", "audio_format", "sample_rate", "num_channels"]);
    assert.equal(record.keyOrganizationId, "org-1");
    assert.equal(record.audio.bytes, 16000);
    assert.ok(record.audio.peak > 7000 && record.audio.nonZeroSamples > 7000, "the frames carry sound");
    assert.ok(record.finalizeReceived && record.finishedSent);
  });

  it("records silence as silence", async () => {
    const client = await session(standIn, {});
    sendAudio(client, silence(300));
    client.ws.send("");
    await client.closed();
    const { audio } = standIn.sessions.at(-1);
    assert.equal(audio.frames, 3);
    assert.equal(audio.peak, 0);
    assert.equal(audio.nonZeroSamples, 0);
  });

  it("translates when asked: original tokens, then translation tokens; none when already in the target language", async () => {
    const script = { text: "Hola mundo.", language: "es", translation: { text: "Hello world.", language: "en" } };
    const client = await session(standIn, script, { translation: { type: "one_way", target_language: "en" } });
    client.ws.send("");
    await client.closed();
    const finals = client.messages.flatMap((m) => m.tokens).filter((t) => t.text !== "<fin>");
    assert.deepEqual(
      finals.map((t) => [t.text, t.translation_status, t.language, t.source_language]),
      [
        ["Hola", "original", "es", undefined],
        ["Hello", "translation", "en", "es"],
        [" mundo.", "original", "es", undefined],
        [" world.", "translation", "en", "es"],
      ],
    );

    const same = await session(standIn, { ...script, language: "en", text: "Hello." }, { translation: { type: "one_way", target_language: "en" } });
    same.ws.send("");
    await same.closed();
    assert.deepEqual(
      same.messages.flatMap((m) => m.tokens).map((t) => [t.text, t.translation_status]),
      [
        ["Hello.", "none"],
        ["<fin>", undefined],
      ],
    );
  });

  it("translates both ways in a two-way session: A into B and B into A", async () => {
    const pair = { translation: { type: "two_way", language_a: "en", language_b: "es" } };
    const cases = [
      { script: { text: "Hello.", language: "en" }, expected: [["Hello.", "original", "en"], ["[es]", "translation", "es"], [" Hello.", "translation", "es"]] },
      { script: { text: "Hola.", language: "es", translation: { text: "Hello." } }, expected: [["Hola.", "original", "es"], ["Hello.", "translation", "en"]] },
    ];
    for (const { script, expected } of cases) {
      const client = await session(standIn, script, pair);
      client.ws.send("");
      await client.closed();
      const finals = client.messages.flatMap((m) => m.tokens).filter((t) => t.is_final && t.text !== "<fin>");
      assert.deepEqual(
        finals.map((t) => [t.text, t.translation_status, t.language]),
        expected,
      );
    }
  });

  it("marks sentence ends with <end> only when endpoint detection is on, and leaves out speaker and language when not asked", async () => {
    const client = await session(standIn, { text: "One. Two." }, { enable_endpoint_detection: true, enable_speaker_diarization: false, enable_language_identification: false });
    client.ws.send("");
    await client.closed();
    const tokens = client.messages.flatMap((m) => m.tokens);
    assert.deepEqual(
      tokens.map((t) => t.text),
      ["One.", "<end>", " Two.", "<end>", "<fin>"],
    );
    assert.ok(tokens.every((t) => t.speaker === undefined && t.language === undefined));
  });

  it("refuses bad start messages with an error message and a close", async () => {
    const key = () => standIn.issueKey("o");
    const reused = key();
    const first = await session(standIn, {});
    first.ws.close();
    await first.closed();
    // Consume `reused` once.
    const warm = connect(standIn.url);
    await warm.opened;
    warm.ws.send(JSON.stringify(startMessage(reused)));
    warm.ws.close();
    await warm.closed();

    const cases = [
      { name: "not JSON", send: "{", code: 400 },
      { name: "missing keys", send: JSON.stringify({ api_key: key() }), code: 400 },
      { name: "unsigned key", send: JSON.stringify(startMessage("temp-key")), code: 401 },
      { name: "reused key", send: JSON.stringify(startMessage(reused)), code: 401 },
      { name: "wrong format", send: JSON.stringify(startMessage(key(), { audio_format: "opus" })), code: 400 },
      { name: "wrong rate", send: JSON.stringify(startMessage(key(), { sample_rate: 48000 })), code: 400 },
      { name: "stereo", send: JSON.stringify(startMessage(key(), { num_channels: 2 })), code: 400 },
      { name: "audio first", send: Buffer.alloc(3200), code: 400 },
    ];
    for (const c of cases) {
      const client = connect(standIn.url);
      await client.opened;
      client.ws.send(c.send);
      await client.closed();
      assert.equal(client.messages.length, 1, c.name);
      assert.equal(client.messages[0].error_code, c.code, c.name);
      assert.ok(standIn.sessions.at(-1).rejected, c.name);
    }
  });

  it("uses queued scripts for the next sessions, then the default again", async () => {
    standIn.setScript({ text: "Default." }, [{ text: "First." }, { text: "Second." }]);
    const texts = [];
    for (let i = 0; i < 3; i++) {
      const client = connect(standIn.url);
      await client.opened;
      client.ws.send(JSON.stringify(startMessage(standIn.issueKey("o"))));
      client.ws.send("");
      await client.closed();
      texts.push(joined(client.messages));
    }
    assert.deepEqual(texts, ["First.", "Second.", "Default."]);
  });

  it("tells onSend of every message of every session, as the clients receive them", async () => {
    const sent = [];
    const watched = await startRecognitionStandIn({ port: 0, secret: SECRET, script: { text: "One two three.", msPerToken: 100 }, onSend: (id, message) => sent.push({ id, message }) });
    try {
      const clients = [];
      for (let i = 0; i < 2; i++) {
        const client = connect(watched.url);
        await client.opened;
        client.ws.send(JSON.stringify(startMessage(watched.issueKey("o"))));
        sendAudio(client, tone(300));
        client.ws.send("");
        await client.closed();
        clients.push(client);
      }
      const ids = watched.sessions.map((s) => s.id);
      for (const [i, client] of clients.entries()) {
        assert.deepEqual(
          sent.filter((s) => s.id === ids[i]).map((s) => s.message),
          client.messages,
          `session ${ids[i]}`,
        );
      }
      assert.ok(sent.some((s) => s.message.finished) && sent.some((s) => s.message.tokens.some((t) => t.is_final && t.text === " two")));
    } finally {
      await watched.close();
    }
  });
});

describe("scripted faults", () => {
  let standIn;
  before(async () => {
    standIn = await startRecognitionStandIn({ port: 0, secret: SECRET });
  });
  after(() => standIn.close());

  it("reports a scripted error once enough audio came, then closes", async () => {
    const client = await session(standIn, { error: { afterAudioMs: 200, code: 503, message: "Service overloaded" } });
    sendAudio(client, tone(300));
    await client.closed();
    const last = client.messages.at(-1);
    assert.equal(last.error_code, 503);
    assert.equal(last.error_message, "Service overloaded");
  });

  it("closes after the last tokens without finished when told to", async () => {
    const client = await session(standIn, { text: "Kept text.", closeWithoutFinished: true });
    client.ws.send("");
    await client.closed();
    assert.equal(joined(client.messages), "Kept text.");
    assert.ok(!client.messages.some((m) => m.finished));
    assert.equal(client.close.code, 1000);
  });

  it("sends the last tokens and finished in one message when told to", async () => {
    const client = await session(standIn, { text: "One go.", finishedWithTokens: true });
    client.ws.send("");
    await client.closed();
    const last = client.messages.at(-1);
    assert.equal(last.finished, true);
    assert.deepEqual(
      last.tokens.map((t) => t.text),
      ["One", " go.", "<fin>"],
    );
  });

  it("sends finished only after the scripted delay, tokens first", async () => {
    const client = await session(standIn, { text: "Slow.", finishedDelayMs: 300 });
    client.ws.send("");
    await client.waitMessage((m) => m.tokens?.some((t) => t.text === "<fin>"), "the last tokens");
    await client.closed();
    const finIndex = client.messages.findIndex((m) => m.tokens.some((t) => t.text === "<fin>"));
    const finishedIndex = client.messages.findIndex((m) => m.finished);
    assert.ok(finIndex >= 0 && finishedIndex === finIndex + 1);
  });

  it("stops processing when stalled: progress freezes and the end-of-audio frame gets no answer", async () => {
    const client = await session(standIn, { stallAfterAudioMs: 200 });
    sendAudio(client, tone(600));
    client.ws.send("");
    const record = standIn.sessions.at(-1);
    await waitFor(() => record.finalizeReceived, "the end-of-audio frame to arrive");
    assert.equal(record.audio.ms, 600);
    // The last progress before the stall may still be on its way to the client.
    await client.waitMessage((m) => m.total_audio_proc_ms === 100, "the progress before the stall");
    assert.equal(record.messagesSent, 1);
    assert.deepEqual(
      client.messages.map((m) => m.total_audio_proc_ms),
      [100],
    );
    assert.equal(record.finishedSent, false);
    client.ws.close();
    await client.closed();
  });

  it("puts a non-JSON frame before every message when told to", async () => {
    const client = await session(standIn, { text: "Hi.", nonJsonFrames: true });
    client.ws.send("");
    await client.closed();
    assert.equal(client.frames.length, client.messages.length * 2);
    assert.equal(joined(client.messages), "Hi.");
  });

  it("drops the connection without a close frame", async () => {
    const client = await session(standIn, { dropAfterAudioMs: 100 });
    sendAudio(client, tone(200));
    await client.closed();
    assert.equal(client.close.code, 1006);
    assert.equal(client.close.wasClean, false);
    assert.equal(standIn.sessions.at(-1).closedBy, "drop");
  });
});

describe("protocol details", () => {
  let standIn;
  before(async () => {
    standIn = await startRecognitionStandIn({ port: 0, secret: SECRET });
  });
  after(() => standIn.close());

  // A raw client, to send what a well-behaved WebSocket client never does.
  function rawConnection() {
    return new Promise((resolve) => {
      const socket = netConnect(standIn.port, "127.0.0.1", () => {
        socket.write(
          "GET /transcribe-websocket HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
        );
      });
      const raw = { socket, data: Buffer.alloc(0), ended: false };
      socket.on("data", (d) => (raw.data = Buffer.concat([raw.data, d])));
      socket.on("close", () => (raw.ended = true));
      socket.once("data", () => resolve(raw));
    });
  }

  function frame(opcode, payload, { fin = true, masked = true } = {}) {
    const first = (fin ? 0x80 : 0) | opcode;
    const maskBit = masked ? 0x80 : 0;
    const header = payload.length < 126 ? Buffer.from([first, maskBit | payload.length]) : Buffer.from([first, maskBit | 126, payload.length >> 8, payload.length & 0xff]);
    if (!masked) return Buffer.concat([header, payload]);
    const mask = Buffer.from([1, 2, 3, 4]);
    const body = Buffer.from(payload.map((b, i) => b ^ mask[i & 3]));
    return Buffer.concat([header, mask, body]);
  }

  it("answers the handshake with the RFC's accept value and joins a fragmented start message", async () => {
    const raw = await rawConnection();
    assert.match(raw.data.toString(), /Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK\+xOo=/);
    const text = Buffer.from(JSON.stringify(startMessage(standIn.issueKey("o"))));
    const a = text.subarray(0, 100);
    const b = text.subarray(100);
    raw.socket.write(Buffer.concat([frame(0x1, a, { fin: false }), frame(0x0, b)]));
    await waitFor(() => standIn.sessions.at(-1)?.start, "the start message");
    assert.equal(standIn.sessions.at(-1).rejected, null);
    raw.socket.destroy();
  });

  it("closes with 1002 on an unmasked client frame", async () => {
    const raw = await rawConnection();
    const before = raw.data.length;
    raw.socket.write(frame(0x1, Buffer.from("hi"), { masked: false }));
    await waitFor(() => raw.data.length > before, "the close frame");
    const close = raw.data.subarray(before);
    assert.equal(close[0], 0x88);
    assert.equal(close.readUInt16BE(2), 1002);
    raw.socket.destroy();
  });

  it("refuses other paths", async () => {
    const client = connect(standIn.url.replace("/transcribe-websocket", "/other"));
    await assert.rejects(client.opened);
  });
});

describe("live recognition", () => {
  function fakeRecogniser() {
    // Prints one utterance the way pocketsphinx_continuous -time yes does, once its input ends.
    const dir = mkdtempSync(join(tmpdir(), "quorel-recogniser-"));
    const path = join(dir, "recogniser");
    writeFileSync(path, "#!/bin/sh\ncat >/dev/null\nprintf 'good morning\\n<s> 0.000 0.100 1.0\\ngood 0.110 0.400 0.9\\n<sil> 0.41 0.5 1.0\\nmorning(2) 0.510 0.900 0.8\\n</s> 0.910 1.000 1.0\\n'\n");
    chmodSync(path, 0o755);
    return path;
  }

  it("sends the recogniser's words as final tokens, then <fin> and finished", async () => {
    const standIn = await startRecognitionStandIn({ port: 0, secret: SECRET, mode: "live", recogniserCommand: fakeRecogniser() });
    try {
      const client = connect(standIn.url);
      await client.opened;
      client.ws.send(JSON.stringify(startMessage(standIn.issueKey("o"))));
      sendAudio(client, tone(1000));
      client.ws.send("");
      await client.closed();
      assert.equal(joined(client.messages), "good morning");
      const last = client.messages.at(-1);
      assert.equal(last.finished, true);
      assert.equal(last.total_audio_proc_ms, 1000);
      assert.deepEqual(
        client.messages.flatMap((m) => m.tokens).map((t) => [t.text, t.start_ms, t.end_ms]),
        [
          ["good", 110, 400],
          [" morning", 510, 900],
          ["<fin>", undefined, undefined],
        ],
      );
    } finally {
      await standIn.close();
    }
  });

  it("reports an error when the recogniser cannot be started", async () => {
    const standIn = await startRecognitionStandIn({ port: 0, secret: SECRET, mode: "live", recogniserCommand: "/nonexistent/recogniser" });
    try {
      const client = connect(standIn.url);
      await client.opened;
      client.ws.send(JSON.stringify(startMessage(standIn.issueKey("o"))));
      await client.closed();
      assert.equal(client.messages.at(-1).error_code, 500);
    } finally {
      await standIn.close();
    }
  });

  it("transcribes synthesized speech with PocketSphinx", async (t) => {
    let speech;
    try {
      execFileSync("sh", ["-c", "command -v pocketsphinx_continuous && command -v espeak-ng && command -v sox"]);
      speech = execFileSync("sh", ["-c", "espeak-ng -s 140 --stdout 'open the window please and close the door' | sox -t wav - -t raw -r 16000 -c 1 -b 16 -e signed-integer -"], { maxBuffer: 1 << 24 });
    } catch {
      t.skip("pocketsphinx_continuous, espeak-ng or sox is not installed (scripts/setup installs them)");
      return;
    }
    const standIn = await startRecognitionStandIn({ port: 0, secret: SECRET, mode: "live" });
    try {
      const client = connect(standIn.url);
      await client.opened;
      client.ws.send(JSON.stringify(startMessage(standIn.issueKey("o"))));
      sendAudio(client, Buffer.concat([speech, silence(500)]));
      client.ws.send("");
      await waitFor(() => client.close, "the session to end", 30_000);
      assert.equal(client.messages.at(-1).finished, true);
      // Synthesized speech is hard on the recogniser: ask only that it heard some words.
      assert.match(joined(client.messages), /[a-z]/);
    } finally {
      await standIn.close();
    }
  });
});
