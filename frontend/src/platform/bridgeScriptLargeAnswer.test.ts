// The shell's injected bridge script (shell/bridge/bridge.js) reading a large answer fetched from
// the app scheme: whatever pieces the body comes in, the value is the one JSON.parse of the whole
// text gives, and malformed text is refused as JSON.parse refuses it. The script runs here over a
// stand-in message handler and fetch; the real path is covered end to end.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";

const SCRIPT = readFileSync(resolve(__dirname, "../../../shell/bridge/bridge.js"), "utf8")
  .replaceAll("__QUOREL_KEY__", JSON.stringify("key"))
  .replaceAll("__QUOREL_LABEL__", JSON.stringify("main"));

interface Bridge {
  invoke(cmd: string, payload?: unknown): Promise<unknown>;
}

// A bridge whose every call is answered by `text` in pieces of `pieceBytes`, as a large answer is.
function bridgeAnswering(text: string, pieceBytes: number): Bridge {
  const bytes = new TextEncoder().encode(text);
  const window: Record<string, unknown> = {
    webkit: { messageHandlers: { quorel: { postMessage: () => Promise.resolve(JSON.stringify({ reply: "token" })) } } },
    fetch: () =>
      Promise.resolve(
        new Response(
          new ReadableStream({
            start(controller) {
              for (let at = 0; at < bytes.length; at += pieceBytes) controller.enqueue(bytes.slice(at, at + pieceBytes));
              controller.close();
            },
          }),
        ),
      ),
    addEventListener: () => {},
  };
  new Function("window", SCRIPT)(window);
  return window.__QUOREL__ as Bridge;
}

// Records whose strings hold every character the reader must not take for structure.
function records(count: number) {
  return Array.from({ length: count }, (_, i) => ({
    timestamp: `2025-01-01 00:00:${i}`,
    text: i % 5 === 0 ? `quote " comma , brackets ] } [ { backslash \\ end \\` : `é — 😀 record ${i}`,
    nested: [[i, { deep: [`],"x":[`] }], {}],
    flag: i % 2 === 0,
    empty: null,
  }));
}

describe("the bridge script's large answers", () => {
  const large = JSON.stringify({ ok: records(6000) }); // about 1 MB: several slices

  it.each([
    ["in one piece", large, 1 << 24],
    ["in pieces cutting characters and escapes", large, 8191],
    ["in odd pieces", large, 65539],
    ["an object value", JSON.stringify({ ok: { list: records(3000), more: "x" } }), 8192],
    ["an empty array", '{"ok":[]}', 3],
    ["a short text", '{"ok":1}', 1],
    ["an array of an array", JSON.stringify({ ok: [records(3000), true] }), 4096],
  ])("gives the value JSON.parse gives: %s", async (_, text, pieceBytes) => {
    await expect(bridgeAnswering(text, pieceBytes).invoke("get")).resolves.toEqual(JSON.parse(text).ok);
  });

  it("rejects with the error value of an error answer", async () => {
    await expect(bridgeAnswering(JSON.stringify({ err: "no such organization" }), 5).invoke("get")).rejects.toBe("no such organization");
  });

  it.each([
    ["a trailing comma after a slice", large.slice(0, -2) + ",]}"],
    ["a trailing comma in the last slice", '{"ok":[1,2,]}'],
    ["text cut short", large.slice(0, large.length - 1000)],
    ["an unclosed answer", large.slice(0, -1)],
    ["text after the answer", large + "x"],
  ])("refuses %s as JSON.parse does", async (_, text) => {
    expect(() => JSON.parse(text)).toThrow(SyntaxError);
    await expect(bridgeAnswering(text, 8192).invoke("get")).rejects.toBeInstanceOf(SyntaxError);
  });
});
