import { describe, expect, it } from "vitest";
import type { Snippet } from "./snippets";
import { applySnippet, filterSnippets, validateSnippet, validateStyle } from "./styleRules";

describe("custom style rules", () => {
  const valid = { prompt: "USE ALL CAPS!", name: "Shout", color: "#7f7f7f" };
  it.each<[string, Partial<typeof valid>, Record<string, string>]>([
    ["a valid style", {}, {}],
    ["the built-in id plain", { name: "plain" }, { name: "Please choose a different name" }],
    ["Plain (case matters)", { name: "Plain" }, {}],
    ["Default (a built-in name, not an id)", { name: "Default" }, {}],
    ["25 characters", { name: "x".repeat(25) }, { name: "Name should be at most 24 characters" }],
    ["24 characters with blanks around", { name: `  ${"x".repeat(24)}  ` }, {}],
    ["blanks only", { name: "  ", prompt: " ", color: " " }, { name: "Name is required", prompt: "Style description is required", color: "Color is required" }],
  ])("%s", (_, change, errors) => expect(validateStyle({ ...valid, ...change })).toEqual(errors));
});

describe("snippets", () => {
  const list: Snippet[] = [
    { id: "1", value: "brb", replacement: "be right back" },
    { id: "2", value: "addr", replacement: "Main Street 1\nTown" },
  ];

  it.each<[string, { value: string; replacement: string }, Record<string, string>]>([
    ["a value of 50 after trimming", { value: ` ${"v".repeat(50)} `, replacement: "r" }, {}],
    ["a value of 51", { value: "v".repeat(51), replacement: "r" }, { value: "Snippet must be at most 50 characters" }],
    ["a blank value", { value: "   ", replacement: "r" }, { value: "Snippet is required" }],
    ["a replacement of blanks", { value: "v", replacement: "   " }, {}],
    ["an empty replacement", { value: "v", replacement: "" }, { replacement: "Replacement is required" }],
    ["a replacement of 351", { value: "v", replacement: "r".repeat(351) }, { replacement: "Replacement must be at most 350 characters" }],
  ])("%s", (_, form, errors) => expect(validateSnippet(form)).toEqual(errors));

  it("stores the value trimmed and the replacement as typed; an edit keeps its place", () => {
    const added = applySnippet(list, { value: "  sig ", replacement: " Best,\nAna " }, null, () => "3");
    expect(added[2]).toEqual({ id: "3", value: "sig", replacement: " Best,\nAna " });
    const edited = applySnippet(list, { value: " BRB ", replacement: "back soon" }, "1", () => "x");
    expect(edited.map((s) => s.id)).toEqual(["1", "2"]);
    expect(edited[0]).toEqual({ id: "1", value: "BRB", replacement: "back soon" });
  });

  it("searches value and replacement, trimmed and case ignored", () => {
    expect(filterSnippets(list, " TOWN ").map((s) => s.id)).toEqual(["2"]);
    expect(filterSnippets(list, "BR").map((s) => s.id)).toEqual(["1"]);
    expect(filterSnippets(list, "nothing")).toEqual([]);
    expect(filterSnippets(list, " ")).toHaveLength(2);
  });
});
