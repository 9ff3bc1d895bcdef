import { describe, expect, it } from "vitest";
import type { TranslationConfig } from "../../services/stt/types";
import { chooseLanguage, sourceOptions, targetOptions, type LanguagePairChoice } from "./languagePair";

const oneWay = (t: string): TranslationConfig => ({ type: "one_way", target_language: t });
const twoWay = (a: string, b: string): TranslationConfig => ({ type: "two_way", language_a: a, language_b: b });

describe("chooseLanguage", () => {
  it.each<[string, TranslationConfig, LanguagePairChoice, TranslationConfig]>([
    ["source Any makes one-way to the target", twoWay("en", "de"), { side: "source", value: "all" }, oneWay("de")],
    ["a source language makes two-way with the target", oneWay("de"), { side: "source", value: "fr" }, twoWay("fr", "de")],
    ["source equal to the target falls back to English", oneWay("de"), { side: "source", value: "de" }, twoWay("de", "en")],
    ["source English equal to the target never pairs English with itself", oneWay("en"), { side: "source", value: "en" }, twoWay("en", "af")],
    ["source equal to the target prefers the previous source", twoWay("fr", "en"), { side: "source", value: "en" }, twoWay("en", "fr")],
    ["target in one-way mode", oneWay("de"), { side: "target", value: "es" }, oneWay("es")],
    ["target in two-way mode", twoWay("en", "de"), { side: "target", value: "es" }, twoWay("en", "es")],
    ["target equal to the source swaps the sides", twoWay("en", "de"), { side: "target", value: "en" }, twoWay("de", "en")],
  ])("%s", (_name, config, choice, expected) => {
    const next = chooseLanguage(config, choice);
    expect(next).toEqual(expected);
    if (next.type === "two_way") expect(next.language_a).not.toBe(next.language_b);
  });
});

describe("picker options", () => {
  it.each<[TranslationConfig, string]>([
    [oneWay("de"), "de"],
    [twoWay("en", "fr"), "fr"],
  ])("the source list of %j starts with Any and never offers the target %s", (config, target) => {
    const values = sourceOptions(config).map((o) => o.value);
    expect(values[0]).toBe("all");
    expect(values).not.toContain(target);
    expect(values).toContain("en");
  });

  it("the target list leaves out the source of a two-way pair only", () => {
    expect(targetOptions(twoWay("en", "fr")).map((o) => o.value)).not.toContain("en");
    expect(targetOptions(oneWay("fr")).map((o) => o.value)).toContain("fr");
    expect(targetOptions(oneWay("fr")).find((o) => o.value === "en")?.label).toBe("English (en)");
  });
});
