import { expect, it } from "vitest";
import { replaceSnippets } from "./replaceSnippets";

const snippets = [
  { value: "my mail", replacement: "ana@example.com" },
  { value: "my mail address", replacement: "Ana Lima <ana@example.com>" },
  { value: "sig", replacement: "Best, $& $1 $$ $' Ana" },
  { value: "C++", replacement: "C plus plus" },
  { value: "Sig", replacement: "second one loses" },
];

it.each([
  ["send it to my mail address today", "send it to Ana Lima <ana@example.com> today"],
  ["My Mail please", "ana@example.com please"],
  ["mymail and my mailbox stay", "mymail and my mailbox stay"],
  ["sig", "Best, $& $1 $$ $' Ana"],
  ["SIG.", "Best, $& $1 $$ $' Ana."],
  ["signature", "signature"],
  ["learn C++ now", "learn C++ now"], // no word boundary after "+": the value never matches there
  ["nothing here", "nothing here"],
])("%s → %s", (text, expected) => {
  expect(replaceSnippets(text, snippets)).toBe(expected);
});

it("leaves the text alone without snippets or with empty values", () => {
  expect(replaceSnippets("a.b", [])).toBe("a.b");
  expect(replaceSnippets("a.b", undefined)).toBe("a.b");
  expect(replaceSnippets("a.b", [{ value: "", replacement: "x" }])).toBe("a.b");
  expect(replaceSnippets("a.b and a-b", [{ value: "a.b", replacement: "X" }])).toBe("X and a-b");
});
