import { expect, it } from "vitest";
import { CONTEXT_LIMIT, isContextEmpty, isContextOverLimit, mergeContexts, withDefaultContext, type SttContext } from "./context";

it("merges terms and entries, keeping first positions and last values", () => {
  const a: SttContext = { terms: [" a", "b"], general: [{ key: " x", value: "1" }], text: "t" };
  const b: SttContext = { terms: ["b ", "c"], general: [{ key: "x", value: "2" }, { key: " ", value: "3" }], text: "u" };
  expect(mergeContexts(a, b)).toEqual({ terms: ["a", "b", "c"], general: [{ key: "x", value: "2" }], text: "t" });
  expect(mergeContexts(undefined, b)).toEqual({ terms: ["b", "c"], general: [{ key: "x", value: "2" }], text: "" });
});

it("puts the default entries in front without de-duplicating", () => {
  const ctx = withDefaultContext({ terms: ["Quorel", "Ana"], text: "notes" });
  expect(ctx.terms).toEqual(["Quorel", "Quorel", "Ana"]);
  expect(ctx.general).toEqual([{ key: "application", value: "Transcription, translation and voice typing desktop application" }]);
  expect(ctx.text).toBe("notes");
});

it.each<[string, SttContext | null, boolean]>([
  ["none", null, true],
  ["only a blank term and free text", { terms: [" "], general: [], text: "some text" }, true],
  ["an entry with a blank key", { terms: [], general: [{ key: " ", value: "v" }], text: "" }, true],
  ["a term", { terms: ["x"], text: "" }, false],
  ["an entry", { terms: [], general: [{ key: "k", value: "" }], text: "" }, false],
])("isContextEmpty: %s", (_name, ctx, empty) => {
  expect(isContextEmpty(ctx)).toBe(empty);
});

it("measures the limit on the JSON text", () => {
  const at = (n: number): SttContext => ({ terms: [], general: [], text: "x".repeat(n) });
  const overhead = JSON.stringify(at(0)).length;
  expect(isContextOverLimit(at(CONTEXT_LIMIT - overhead))).toBe(false);
  expect(isContextOverLimit(at(CONTEXT_LIMIT - overhead + 1))).toBe(true);
});
