// The dictation's view of recognition tokens: merging messages, the languages heard, the text.
import { FIN_TOKEN, joinTokenTexts, type SttToken } from "../stt/types";

export interface DictationTokens {
  final: SttToken[];
  nonFinal: SttToken[];
  /** Final tokens of the source language, when translating. */
  original: SttToken[];
}

export const emptyTokens = (): DictationTokens => ({ final: [], nonFinal: [], original: [] });

/**
 * Merges one message's tokens. Without a target language final tokens are kept and the others
 * replace the previous non-final ones. When translating, speech already in the target language
 * ("none") counts for both texts, source-language speech ("original") only for the original text
 * (its unfinished part is dropped), and translated tokens for the text.
 */
export function mergeTokens(into: DictationTokens, tokens: ReadonlyArray<SttToken>, targetLanguage: string | null | undefined): void {
  const nonFinal: SttToken[] = [];
  for (const token of tokens) {
    if (token.text === FIN_TOKEN) continue;
    if (!targetLanguage) {
      if (token.is_final) into.final.push(token);
      else nonFinal.push(token);
      continue;
    }
    switch (token.translation_status ?? "none") {
      case "original":
        if (token.is_final) into.original.push(token);
        break;
      case "translation":
        if (token.is_final) into.final.push(token);
        else nonFinal.push(token);
        break;
      default:
        if (token.is_final) {
          into.final.push(token);
          into.original.push(token);
        } else nonFinal.push(token);
    }
  }
  into.nonFinal = nonFinal;
}

/** Distinct `language` and `source_language` values in order of first appearance. */
export function detectedLanguages(tokens: ReadonlyArray<SttToken>): string[] {
  const seen: string[] = [];
  for (const token of tokens) {
    for (const code of [token.language, token.source_language]) if (code && !seen.includes(code)) seen.push(code);
  }
  return seen;
}

/** The dictated text: the final tokens, then the unfinished ones. */
export const dictationText = (t: DictationTokens) => joinTokenTexts(t.final) + joinTokenTexts(t.nonFinal);
