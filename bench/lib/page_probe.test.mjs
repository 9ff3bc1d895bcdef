// The inspector's message reading, the part a real page cannot be made to show at will: a heap
// snapshot answer read as bytes (the way one of hundreds of MB is read) must give what parsing it
// whole gives. Run: node --test bench/lib/
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { readMessage, summarizeSnapshot } from "./page_probe.mjs";

// JSON with every non-ASCII character written as \uXXXX (surrogate pairs for the rest), as a
// server may write it.
const asciiJson = (value) => JSON.stringify(value).replace(/[\u0080-\uffff]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, "0")}`);

// A page's answer to Heap.snapshot inside its Target envelope; `ascii` escapes the envelopes'
// non-ASCII characters (the snapshot's own text keeps them).
function envelope(snapshot, { id = 7, idFirst = false, ascii = false } = {}) {
  const text = ascii ? asciiJson : JSON.stringify;
  const result = { timestamp: 12.5, snapshotData: JSON.stringify(snapshot) };
  const inner = idFirst ? { id, result } : { result, id };
  return Buffer.from(text({ method: "Target.dispatchMessageFromTarget", params: { targetId: "page-3", message: text(inner) } }));
}

const SNAPSHOT = {
  version: 2,
  type: "Inspector",
  // [id, size, class, flags]: two Objects, a string, one of the quoted class, an Array
  nodes: [1, 32, 0, 0, 2, 48, 0, 0, 3, 1024, 1, 0, 4, 16, 2, 1, 5, 2000000, 3, 0],
  nodeClassNames: ["Object", "string", 'Quoted "class" \\ ünïcode 🎤', "Array"],
  edges: [1, 2, 0, 0, 1, 3, 1, 1],
  edgeTypes: ["Internal", "Property"],
  edgeNames: ["a]", "nodes"],
};

describe("heap snapshots", () => {
  it("are summarized by class alike whether read from bytes or parsed whole, whatever the escaping and the order of keys", () => {
    const expected = summarizeSnapshot(Buffer.from(JSON.stringify(SNAPSHOT)));
    assert.equal(expected.objects, 5);
    assert.equal(expected.bytes, 32 + 48 + 1024 + 16 + 2000000);
    assert.deepEqual(
      expected.classes.map((c) => [c.name, c.count, c.size]),
      [
        ["Array", 1, 2000000],
        ["string", 1, 1024],
        ["Object", 2, 80],
        ['Quoted "class" \\ ünïcode 🎤', 1, 16],
      ],
    );
    for (const options of [{}, { idFirst: true }, { ascii: true }, { idFirst: true, ascii: true, id: 123456 }]) {
      const buf = envelope(SNAPSHOT, options);
      const whole = readMessage(buf);
      assert.equal(whole.inner.id, options.id ?? 7);
      assert.deepEqual(summarizeSnapshot(Buffer.from(whole.inner.result.snapshotData)), expected, JSON.stringify(options));
      const bytes = readMessage(buf, 0);
      assert.equal(bytes.inner.id, options.id ?? 7, JSON.stringify(options));
      assert.deepEqual(bytes.inner.result.snapshotSummary, expected, JSON.stringify(options));
    }
  });

  it("other large page messages are read whole, and an envelope without a page message is refused", () => {
    const inner = { method: "ScriptProfiler.trackingComplete", params: { samples: { stackTraces: [{ stackFrames: [{ name: "é\"x", url: "app://localhost/a.js", line: 1, column: 9 }] }] } } };
    const buf = Buffer.from(asciiJson({ method: "Target.dispatchMessageFromTarget", params: { targetId: "page-3", message: asciiJson(inner) } }));
    assert.deepEqual(readMessage(buf, 0).inner, inner);
    assert.deepEqual(readMessage(buf).inner, inner);
    assert.throws(() => readMessage(Buffer.from(JSON.stringify({ id: 3, result: {} })), 0), /carries no page message/);
  });
});
