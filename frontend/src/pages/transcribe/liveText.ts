// The live transcript as paragraphs of text: pause markers and speaker changes start a new one,
// "<fin>" and "<end>" markers are dropped. In translation sessions the translated tokens form
// their own column.
import { END_TOKEN, FIN_TOKEN, type SttToken } from "../../services/stt/types";
import { isPauseMarker, type LiveEntry } from "../../services/recording/types";

export interface LiveParagraph {
  speaker: string | null;
  text: string;
  provisional: string;
}

export function liveParagraphs(finalTokens: LiveEntry[], nonFinalTokens: SttToken[], keep: (token: SttToken) => boolean = () => true): LiveParagraph[] {
  const paragraphs: LiveParagraph[] = [];
  let current: LiveParagraph | null = null;
  const add = (token: SttToken, provisional: boolean) => {
    if (token.text === FIN_TOKEN || token.text === END_TOKEN || !keep(token)) return;
    const speaker = token.speaker ?? null;
    if (!current || current.speaker !== speaker) {
      current = { speaker, text: "", provisional: "" };
      paragraphs.push(current);
    }
    if (provisional) current.provisional += token.text;
    else current.text += token.text;
  };
  for (const entry of finalTokens) {
    if (isPauseMarker(entry)) current = null;
    else add(entry, false);
  }
  for (const token of nonFinalTokens) add(token, true);
  return paragraphs.filter((p) => (p.text + p.provisional).trim() !== "");
}

export const isTranslated = (token: SttToken) => token.translation_status === "translation";
