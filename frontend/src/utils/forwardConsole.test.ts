import { afterEach, describe, expect, it } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../platform/fakeBridge";
import { forwardConsole, formatLogLine } from "./forwardConsole";

afterEach(removeFakeBridge);

const cyclic: Record<string, unknown> = { name: "loop" };
cyclic.self = cyclic;
const shared = { v: 1 };

describe("formatLogLine", () => {
  it.each<[string, unknown[], string]>([
    ["a text and an object", ["[STORE] saved", { key: "textStyle", ok: true }], '[STORE] saved {"key":"textStyle","ok":true}'],
    ["a cycle", [cyclic], '{"name":"loop","self":"[Circular]"}'],
    ["a value seen twice without a cycle", [{ a: shared, b: shared }], '{"a":{"v":1},"b":{"v":1}}'],
    ["undefined, null, numbers", [undefined, null, 3, NaN], "undefined null 3 null"],
    ["a big integer and a symbol", [10n, Symbol("s")], "10n Symbol(s)"],
    ["a function", [function onTick() {}], "[Function onTick]"],
    ["credential keys at any depth", [{ access_token: "a1", nested: { refreshToken: "r1", codeVerifier: "v", code: "c" } }],
      '{"access_token":"[redacted]","nested":{"refreshToken":"[redacted]","codeVerifier":"[redacted]","code":"[redacted]"}}'],
    ["a bearer value inside a text", ["X-Access-Token: Bearer eyJhbGciOi.x-y_z"], "X-Access-Token: Bearer [redacted]"],
    ["a sign-in redirect URL", ["Deep link quorel://auth-redirect?code=abc123&state=s"], "Deep link quorel://auth-redirect?code=[redacted]&state=s"],
  ])("renders %s", (_, args, expected) => {
    expect(formatLogLine(args)).toBe(expected);
  });

  it("renders an error by its stack or message", () => {
    const error = new Error("boom");
    error.stack = "Error: boom\n    at f (main.tsx:1:1)";
    expect(formatLogLine(["failed:", error])).toBe("failed: Error: boom\n    at f (main.tsx:1:1)");
    // The webview's stacks carry frames only: the reason comes first.
    error.stack = "send@app://localhost/assets/index.js:1:2";
    expect(formatLogLine(["failed:", error])).toBe("failed: Error: boom\nsend@app://localhost/assets/index.js:1:2");
  });
});

describe("forwardConsole", () => {
  it("forwards each console level once, never throws and never loops when the log facility fails", async () => {
    const fake = installFakeBridge();
    let calls = 0;
    fake.answer("plugin:log|log", () => {
      calls++;
      // Something printing while a record is forwarded must not be forwarded again.
      console.error("log facility broken");
      throw "log facility unavailable";
    });
    forwardConsole();
    forwardConsole();

    expect(() => console.log("[DICTATION] started", { size: 2 })).not.toThrow();
    console.warn("careful");
    expect(() => console.info(cyclic)).not.toThrow();

    const records = fake.callsOf("plugin:log|log") as Array<{ level: string; message: string }>;
    expect(records.map((r) => [r.level, r.message])).toEqual([
      ["trace", '[DICTATION] started {"size":2}'],
      ["warn", "careful"],
      ["info", '{"name":"loop","self":"[Circular]"}'],
    ]);
    expect(calls).toBe(3);
  });
});
