// The Translate page's language pair as the picker shows and changes it. "Any" as the source
// means one-way translation of whatever is spoken into the target language.
import type { TranslationConfig } from "../../services/stt/types";
import { LANGUAGES } from "../../services/settings/languages";

export const ANY_LANGUAGE = "all";

export interface LanguageOption {
  value: string;
  label: string;
}

export type LanguagePairChoice = { side: "source"; value: string } | { side: "target"; value: string };

/** The pair as two picker values: source ("all" for one-way) and target. */
export function shownPair(config: TranslationConfig): { source: string; target: string } {
  return config.type === "one_way" ? { source: ANY_LANGUAGE, target: config.target_language } : { source: config.language_a, target: config.language_b };
}

const languageOption = (code: string, name: string): LanguageOption => ({ value: code, label: `${name} (${code})` });

/** "Any" first, then every language but the target: translating a language into itself means nothing. */
export function sourceOptions(config: TranslationConfig): LanguageOption[] {
  const { target } = shownPair(config);
  return [{ value: ANY_LANGUAGE, label: "Any" }, ...LANGUAGES.filter((l) => l.code !== target).map((l) => languageOption(l.code, l.name))];
}

/** Every language; in two-way mode not the source, for the same reason. */
export function targetOptions(config: TranslationConfig): LanguageOption[] {
  const excluded = config.type === "two_way" ? config.language_a : null;
  return LANGUAGES.filter((l) => l.code !== excluded).map((l) => languageOption(l.code, l.name));
}

// The other side of a two-way pair when the wanted one would equal `language`: the previous
// source, else English, else the first language of the list that differs.
function otherLanguage(language: string, previous: string | null): string {
  for (const candidate of [previous, "en"]) if (candidate && candidate !== ANY_LANGUAGE && candidate !== language) return candidate;
  return LANGUAGES.find((l) => l.code !== language)?.code ?? language;
}

/** The pair after a choice in the picker; a two-way pair never holds the same language twice. */
export function chooseLanguage(config: TranslationConfig, choice: LanguagePairChoice): TranslationConfig {
  const { source, target } = shownPair(config);
  const previousSource = config.type === "two_way" ? config.language_a : null;
  if (choice.side === "source") {
    if (choice.value === ANY_LANGUAGE) return { type: "one_way", target_language: target };
    const other = target !== choice.value ? target : otherLanguage(choice.value, previousSource);
    return { type: "two_way", language_a: choice.value, language_b: other };
  }
  if (config.type === "one_way") return { type: "one_way", target_language: choice.value };
  // Choosing the source language as the target swaps the two sides.
  if (choice.value === source) return { type: "two_way", language_a: target, language_b: choice.value };
  return { type: "two_way", language_a: config.language_a, language_b: choice.value };
}
