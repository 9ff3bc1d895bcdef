import { describe, expect, it } from "vitest";
import type { SttToken } from "../../services/api/types";
import { chunkSpan, currentChunkIndex, playbackClasses, positionForChunk, shownTexts } from "./playbackHighlight";
import {
  groupLiveTokens,
  groupStoredTokens,
  pairLiveTranslation,
  pairLiveTwoWayTranslation,
  pairStoredTranslation,
  pairStoredTwoWayTranslation,
  type LiveEntry,
  type Paired,
} from "./transcriptChunks";
import { buildTranscriptCopyText, languageDisplayName, translationColumnLanguages } from "./transcriptText";

const tok = (text: string, extra: Partial<SttToken> = {}): SttToken => ({ text, ...extra });
const texts = (chunks: { tokens: SttToken[]; isPause?: boolean }[]) => chunks.map((c) => (c.isPause ? "||" : c.tokens.map((t) => t.text).join("")));
const rows = (p: Paired<{ tokens: SttToken[]; isPause?: boolean }>) => texts(p.chunks).map((left, i) => [left, texts(p.translatedChunks)[i]]);

describe("buildTranscriptCopyText", () => {
  const s1 = { speaker: "1" };
  const s2 = { speaker: "2" };
  it.each([
    ["with languages", [tok("Hello", { ...s1, language: "en" }), tok(" world", { ...s1, language: "en" }), tok(" Hi", { ...s2, language: "en" })], undefined, "Speaker 1:\n\nHello world\n\nSpeaker 2:\n\nHi"],
    ["without languages", [tok("Hello", s1), tok(" world", s1), tok(" Hi", s2)], undefined, "Speaker 1:\nHello world\n\nSpeaker 2:\nHi"],
    ["no speakers, a language change trims the new line", [tok(" Hello", { language: "en" }), tok(" there", { language: "en" }), tok(" Hola ", { language: "es" }), tok(" amigo", { language: "es" })], undefined, "\nHello there\nHola amigo"],
    ["names from the map, null and missing ones as labels", [tok("A", s1), tok("B", s2), tok("C", { speaker: "3" })], { "1": "Ana", "2": null }, "Ana:\nA\n\nSpeaker 2:\nB\n\nSpeaker 3:\nC"],
    ["<end> markers are left out", [tok("Hi", s1), tok("<end>", s1), tok(" there", s1)], undefined, "Speaker 1:\nHi there"],
  ])("%s", (_name, tokens, names, expected) => {
    expect(buildTranscriptCopyText({ finalTokens: tokens, speakerNames: names })).toBe(expected);
  });

  it("puts the non-final tokens after the final ones", () => {
    expect(buildTranscriptCopyText({ finalTokens: [tok("Good")], nonFinalTokens: [tok(" day")] })).toBe("Good day");
  });
});

describe("live grouping", () => {
  it("splits a speaker's block around a pause and by speaker", () => {
    const entries: LiveEntry[] = [tok("a", { speaker: "1" }), { pause: true }, tok("b", { speaker: "1" }), tok("c", { speaker: "2" }), tok("d"), tok("<end>")];
    const chunks = groupLiveTokens(entries);
    expect(texts(chunks)).toEqual(["a", "||", "b", "c", "d"]);
    expect(chunks.map((c) => c.speaker)).toEqual(["1", undefined, "1", "2", undefined]);
  });

  it("one-way: a translation joins its original's row whatever its label; untranslated text shows in both", () => {
    const entries: LiveEntry[] = [
      tok("Hello", { speaker: "1", translation_status: "original" }),
      tok("Hallo", { speaker: "2", translation_status: "translation" }),
      tok("OK", { speaker: "2", translation_status: "none" }),
      { pause: true },
      tok("Danke", { speaker: "2", translation_status: "translation" }),
    ];
    expect(rows(pairLiveTranslation(entries))).toEqual([
      ["Hello", "Hallo"],
      ["OK", "OK"],
      ["||", "||"],
      ["", "Danke"],
    ]);
  });

  it("two-way: language A left, language B right, others in both", () => {
    const entries: LiveEntry[] = [tok("hi", { speaker: "1", language: "en" }), tok("hola", { speaker: "1", language: "es" }), tok("salut", { speaker: "1", language: "fr" })];
    expect(rows(pairLiveTwoWayTranslation(entries, "en", "es"))).toEqual([["hisalut", "holasalut"]]);
  });
});

describe("stored grouping", () => {
  it("groups by exact speaker value, skips <end> and keeps ids in creation order", () => {
    const chunks = groupStoredTokens([tok("a", { speaker: "1" }), tok("<end>", { speaker: "2" }), tok("b", { speaker: "1" }), tok("c", { speaker: "2" }), tok("d")]);
    expect(texts(chunks)).toEqual(["ab", "c", "d"]);
    expect(chunks.map((c) => [c.id, c.speaker])).toEqual([
      [1, "1"],
      [2, "2"],
      [3, ""],
    ]);
  });

  it("one-way: a first translation opens a row; a pair shares its id", () => {
    const p = pairStoredTranslation([
      tok("Hallo", { speaker: "1", translation_status: "translation" }),
      tok("Hi", { speaker: "1", translation_status: "original" }),
      tok("Du", { speaker: "2", translation_status: "translation" }),
      tok("Me", { speaker: "2", translation_status: "original" }),
    ]);
    expect(rows(p)).toEqual([
      ["Hi", "HalloDu"],
      ["Me", ""],
    ]);
    expect(p.chunks.map((c) => c.id)).toEqual(p.translatedChunks.map((c) => c.id));
  });

  it.each([
    ["translation", [["", "x"]]],
    ["original", [["x", ""]]],
    ["none", [["x", "x"]]],
  ] as const)("two-way: a token without language and status %s", (status, expected) => {
    expect(rows(pairStoredTwoWayTranslation([tok("x", { language: null, translation_status: status })], "en", "es"))).toEqual(expected);
  });

  it("two-way: a turn whose translation is missing leaves one blank cell and later rows stay paired", () => {
    const tokens = [
      tok("Hi", { speaker: "1", language: "en", translation_status: "original" }),
      tok("Hola", { speaker: "1", language: "es", translation_status: "translation" }),
      tok("Qué tal", { speaker: "2", language: "es", translation_status: "original" }),
      tok("Bye", { speaker: "1", language: "en", translation_status: "original" }),
      tok("Adiós", { speaker: "1", language: "es", translation_status: "translation" }),
      tok("Ciao", { speaker: "1", language: "it" }),
    ];
    expect(rows(pairStoredTwoWayTranslation(tokens, "en", "es"))).toEqual([
      ["Hi", "Hola"],
      ["", "Qué tal"],
      ["ByeCiao", "AdiósCiao"],
    ]);
  });
});

describe("playback highlight", () => {
  const words = [tok("a", { start_ms: 800, end_ms: 920 }), tok(" b", { start_ms: 930, end_ms: 1000 }), tok(" c", { start_ms: 1070, end_ms: 1150 }), tok(" d", { start_ms: 1076, end_ms: 1200 })];

  it.each([
    ["stopped at 0: everything counts as played", 0, false, "pppp"],
    ["at 1.000 s: played, current, current, upcoming", 1000, true, "pccu"],
    ["paused at 1.000 s the same", 1000, false, "pccu"],
    ["playing at 0: nothing played yet", 0, true, "uuuu"],
  ])("%s", (_name, position, playing, expected) => {
    expect(playbackClasses(words, position, playing)).toBe(expected);
  });

  it("keeps a word without times where it stands, as upcoming", () => {
    const tokens = [tok("a", { start_ms: 0, end_ms: 100 }), tok(" um"), tok(" b", { start_ms: 900, end_ms: 1100 })];
    expect(playbackClasses(tokens, 1000, true)).toBe("puc");
    expect(shownTexts(tokens)).toEqual(["a", " um", " b"]);
  });

  it.each([0, 500, 800, 900, 1000, 1100, 1300, 5000])("a chunk drawn at a fixed position looks as it does at %i ms", (position) => {
    for (const playing of [true, false]) {
      expect(playbackClasses(words, positionForChunk(chunkSpan(words), position, playing), playing)).toBe(playbackClasses(words, position, playing));
    }
  });

  it("finds the first chunk with a word being played, also one whose words are not all timed", () => {
    const chunks = [
      { tokens: [tok("a", { start_ms: 0, end_ms: 400 })] },
      { tokens: [tok(" c", { start_ms: 1000, end_ms: 1300 })] },
      { tokens: [tok(" um"), tok(" b", { start_ms: 2000, end_ms: 2200 })] },
    ];
    const spans = chunks.map((c) => chunkSpan(c.tokens));
    // Between words none is current; behind a word without times a timed word stays current.
    expect([0, 200, 1100, 1500, 2100, 9000].map((position) => currentChunkIndex(chunks, spans, position, true))).toEqual([0, 0, 1, -1, 2, 2]);
    expect(currentChunkIndex(chunks, spans, 0, false)).toBe(-1);
  });

  it("trims only the first non-empty word", () => {
    expect(shownTexts([tok(""), tok("  Hi"), tok(" there")])).toEqual(["", "Hi", " there"]);
  });
});

describe("language names", () => {
  it.each([
    ["en", "English"],
    ["de", "German"],
    ["ORIGINAL", "Original"],
    ["not a code!", "not a code!"],
    ["qqq", "qqq"],
  ])("%s → %s", (code, name) => {
    expect(languageDisplayName(code)).toBe(name);
  });

  it.each([
    [{ translation: { type: "one_way", target_language: "de" } }, { from: "Original", to: "de" }],
    [{ translation: { type: "two_way", language_a: "en", language_b: "es" } }, { from: "en", to: "es" }],
    [{ translation: { type: "two_way", language_a: "en" } }, { from: "en", to: "Translation" }],
    [{}, { from: "Original", to: "Translation" }],
    [null, { from: "Original", to: "Translation" }],
  ])("column languages of %j", (parameters, expected) => {
    expect(translationColumnLanguages({ parameters: parameters as Record<string, unknown> })).toEqual(expected);
  });
});
