import { describe, expect, it } from "vitest";
import type { SttToken } from "../api/types";
import { buildExportPreview, buildExportRequestBody, exportTranslationMode, formatPreviewTimestamp, sanitizeFileName, type ExportChoices } from "./exportTranscript";

const tok = (text: string, extra: Partial<SttToken> = {}): SttToken => ({ text, ...extra });
const choices: ExportChoices = { speakerLabels: true, timestamps: false, languageLabels: false, languageLabelFormat: "name", languages: "both" };

describe("export request", () => {
  it.each([
    ["a/b:c?x*", "a-b-c-x-"],
    ['q\\%|"<>', "q------"],
    ["..hidden", "--hidden"],
    ["tab\there\u0000", "tab-here-"],
    ["", "transcript"],
    ["   ", "transcript"],
    [null, "transcript"],
  ])("file name of %j is %j", (name, file) => {
    expect(sanitizeFileName(name)).toBe(file);
  });

  it("sends the label format only with labels, and the translation only for translations", () => {
    expect(buildExportRequestBody("txt", choices, "a/b", false)).toEqual({ format: "txt", speaker_labels: true, timestamps: false, language_labels: false, filename: "a-b" });
    expect(buildExportRequestBody("pdf", { ...choices, languageLabels: true, languageLabelFormat: "code", languages: "translation" }, "x", true)).toEqual({
      format: "pdf",
      speaker_labels: true,
      timestamps: false,
      language_labels: true,
      language_label_format: "code",
      translation: "target_language",
      filename: "x",
    });
    expect(["source", "translation", "both", "?"].map(exportTranslationMode)).toEqual(["source_language", "target_language", "both", "both"]);
  });
});

describe("export preview", () => {
  it.each([
    [3725400, "1:02:05"],
    [65000, "1:05"],
    [9999, "0:09"],
  ])("timestamp of %s ms is %s", (ms, text) => {
    expect(formatPreviewTimestamp(ms)).toBe(text);
  });

  const tokens = [
    tok("Hello", { speaker: "1", start_ms: 3725400, language: "en", translation_status: "original" }),
    tok("Hola", { speaker: "1", language: "es", translation_status: "translation" }),
    tok("Adiós", { speaker: "2", start_ms: 4000000, language: "es", translation_status: "translation" }),
    tok("Bye", { speaker: "2", language: "en", translation_status: "original" }),
  ];
  const show = (blocks: ReturnType<typeof buildExportPreview>) => blocks.map((b) => [b.timestampMs, b.speakerName, b.languageLabel, b.text, b.translationText, b.translationLanguageLabel]);

  it("in mode both, a translation of the same speaker goes under the original; one of another speaker opens a block", () => {
    expect(show(buildExportPreview(tokens, { "1": "Ana" }, true, true, true, "name", "both"))).toEqual([
      [3725400, "Ana", "English", "Hello", "Hola", "Spanish"],
      [4000000, "Speaker 2", "Spanish", "AdiósBye", null, null],
    ]);
  });

  it.each([
    ["source_language", [[null, null, "en", "Hello", null, null], [null, null, "en", "Bye", null, null]]],
    ["target_language", [[null, null, "es", "Hola", null, null], [null, null, "es", "Adiós", null, null]]],
    [null, [[null, null, "en", "Hello", null, null], [null, null, "en", "Bye", null, null]]],
  ] as const)("mode %s shows only its tokens", (mode, expected) => {
    expect(show(buildExportPreview(tokens, {}, false, false, true, "code", mode))).toEqual(expected);
  });
});
