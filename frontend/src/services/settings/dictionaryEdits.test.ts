import { describe, expect, it } from "vitest";
import { CONTEXT_LIMIT, contextLength, type SttContext } from "./context";
import { droppedSummary, extractedSummary, extractionFileProblem, fileFormatOf, readExtractionAnswer } from "./contextExtraction";
import { addTermsWithinLimit, appendTerms, cutSessionContext, dictionaryLength, fitTextEdit, mergeTermsIntoDictionary, splitTerms } from "./dictionaryEdits";

// A context whose JSON length is exactly `length` with an empty text.
function contextOfLength(length: number): SttContext {
  const base: SttContext = { terms: [""], general: [], text: "" };
  const pad = length - contextLength(base);
  return { ...base, terms: ["x".repeat(pad)] };
}

describe("terms", () => {
  it("splits at commas, trims, drops empties, and appends only new terms once", () => {
    expect(splitTerms("a, b, ,a")).toEqual(["a", "b", "a"]);
    expect(appendTerms(["z", "a"], splitTerms("a, b, ,a"))).toEqual(["z", "a", "b"]);
  });

  it("adding stops at the limit and counts what was refused", () => {
    const context = contextOfLength(CONTEXT_LIMIT - 6); // room for one more term of one letter: ,"q" is 4
    const { terms, refused } = addTermsWithinLimit(context, "", ["q", "r", "s"]);
    expect(terms).toEqual([...context.terms, "q"]);
    expect(refused).toBe(2);
    expect(dictionaryLength({ ...context, terms }, "")).toBeLessThanOrEqual(CONTEXT_LIMIT);
  });

  it("merging keeps the stored text and general entries, and trims what would pass the limit", () => {
    const stored = { terms: ["a"], general: [{ key: "k", value: "v" }], text: "t" };
    expect(mergeTermsIntoDictionary(stored, [" b", "a", "c"])).toEqual({ context: { terms: ["a", "b", "c"], general: [{ key: "k", value: "v" }], text: "t" }, refused: 0 });
    const full = contextOfLength(CONTEXT_LIMIT - 2);
    const merged = mergeTermsIntoDictionary(full, ["new"]);
    expect(merged.refused).toBe(1);
    expect(merged.context.terms).toEqual(full.terms);
  });
});

describe("the free-text field against the limit", () => {
  // Each case: dictionary length before the edit (with an empty text), previous text, next text, expected text.
  it.each<[string, number, string, string, string]>([
    ["at 4999 a paste of 10 keeps 1", CONTEXT_LIMIT - 1, "", "abcdefghij", "a"],
    ["at 5000 typing adds nothing", CONTEXT_LIMIT, "", "a", ""],
    ["a quote needs two characters of room", CONTEXT_LIMIT - 1, "", '"a', ""],
    ["a line break needs two characters of room", CONTEXT_LIMIT - 2, "", "\nab", "\n"],
    ["a paste in the middle is cut where it was made", CONTEXT_LIMIT - 2, "ab", "aXYZWb", "aXYb"],
    ["a character outside the basic plane is never split", CONTEXT_LIMIT - 1, "", "😀", ""],
    ["two emoji with room for three units keep one", CONTEXT_LIMIT - 3, "", "😀😀", "😀"],
  ])("%s", (_, lengthBefore, previous, next, expected) => {
    const context = contextOfLength(lengthBefore - previous.length);
    expect(dictionaryLength(context, previous)).toBe(lengthBefore);
    const accepted = fitTextEdit(context, previous, next);
    expect(accepted).toBe(expected);
    expect(dictionaryLength(context, accepted) <= CONTEXT_LIMIT || accepted === previous).toBe(true);
  });

  it("deleting always works, even above the limit", () => {
    const context = contextOfLength(CONTEXT_LIMIT + 20);
    expect(fitTextEdit(context, "abc", "ab")).toBe("ab");
  });
});

describe("extraction", () => {
  it.each<[string, string | null, string]>([
    ["Notes.PDF", null, "pdf"],
    ["a.md", null, "md"],
    ["doc.docx", null, "docx"],
    ["plain.txt", null, "txt"],
    ["notes.rtf", "Unsupported file format. Accepted formats: txt, md, pdf, docx", "txt"],
    ["README", "Unsupported file format. Accepted formats: txt, md, pdf, docx", "txt"],
  ])("%s", (name, problem, format) => {
    expect(extractionFileProblem({ name, size: 10 })).toBe(problem);
    expect(fileFormatOf(name)).toBe(format);
  });

  it("refuses a file over 20 MB before it is read", () => {
    expect(extractionFileProblem({ name: "big.pdf", size: 20 * 1024 * 1024 + 1 })).toMatch(/too large/);
    expect(extractionFileProblem({ name: "ok.pdf", size: 20 * 1024 * 1024 })).toBeNull();
  });

  it("reads an answer: distinct terms, missing lists empty", () => {
    expect(readExtractionAnswer({ terms: ["a", "b", "a"] })).toEqual({ terms: ["a", "b"], general: [] });
    expect(readExtractionAnswer(null)).toEqual({ terms: [], general: [] });
  });

  it("the session cut drops general entries first, then terms, until within 4500", () => {
    const stored = contextOfLength(4450);
    const general = [
      { key: "g1", value: "v".repeat(20) },
      { key: "g2", value: "v".repeat(20) },
    ];
    const cut = cutSessionContext(stored, ["alpha", "beta", "gamma".repeat(8)], general);
    expect(cut).toMatchObject({ general: [], droppedGeneral: 2, droppedTerms: 1, terms: ["alpha", "beta"] });
    expect(droppedSummary(cut.droppedTerms, cut.droppedGeneral)).toBe("2 general context entries and 1 term were not applied as applying them would exceed the context limit.");
  });

  it.each<[number, number, string]>([
    [1, 0, "We extracted 1 term from your input. This context will be used alongside the context you set in settings."],
    [3, 1, "We extracted 3 terms and 1 general context entry from your input. This context will be used alongside the context you set in settings."],
    [0, 2, "We extracted 0 terms and 2 general context entries from your input. This context will be used alongside the context you set in settings."],
  ])("summary of %i terms and %i entries", (terms, general, text) => expect(extractedSummary(terms, general)).toBe(text));

  it.each<[number, number, string | null]>([
    [0, 0, null],
    [1, 0, "1 term was not applied as applying them would exceed the context limit."],
    [0, 1, "1 general context entry was not applied as applying them would exceed the context limit."],
    [2, 0, "2 terms were not applied as applying them would exceed the context limit."],
  ])("dropped %i terms and %i entries", (terms, general, text) => expect(droppedSummary(terms, general)).toBe(text));
});
