import { expect, it } from "vitest";
import type { SttToken } from "../stt/types";
import { detectedLanguages, dictationText, emptyTokens, mergeTokens } from "./tokens";

const t = (text: string, is_final: boolean, extra: Partial<SttToken> = {}): SttToken => ({ text, is_final, ...extra });

it("keeps final tokens and replaces the unfinished ones, dropping <fin>", () => {
  const tokens = emptyTokens();
  mergeTokens(tokens, [t("Hel", false)], null);
  mergeTokens(tokens, [t("Hello", true), t(" wor", false)], null);
  mergeTokens(tokens, [t(" world", true), t("<fin>", true)], null);
  expect(dictationText(tokens)).toBe("Hello world");
  mergeTokens(tokens, [t("!", false)], null);
  expect(dictationText(tokens)).toBe("Hello world!");
});

it("splits translated speech into the text and the original text", () => {
  const tokens = emptyTokens();
  mergeTokens(
    tokens,
    [
      t("Hola", true, { translation_status: "original", language: "es" }),
      t(" mun", false, { translation_status: "original" }),
      t("Hello", true, { translation_status: "translation", language: "en", source_language: "es" }),
      t(" wor", false, { translation_status: "translation" }),
      t(" OK", true, { translation_status: "none", language: "en" }),
    ],
    "en",
  );
  expect(dictationText(tokens)).toBe("Hello OK wor");
  expect(tokens.original.map((x) => x.text).join("")).toBe("Hola OK");
  expect(detectedLanguages([...tokens.final, ...tokens.original])).toEqual(["en", "es"]);
});

it("lists languages in order of first appearance, skipping absent ones", () => {
  expect(detectedLanguages([t("a", true, { language: "de" }), t("b", true), t("c", true, { language: "fr", source_language: "de" }), t("d", true, { source_language: "it" })])).toEqual(["de", "fr", "it"]);
});
