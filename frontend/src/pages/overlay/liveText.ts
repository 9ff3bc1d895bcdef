// The overlay's live text: tokens gathered from the controller's messages.
import { FIN_TOKEN, type SttServerMessage, type SttToken } from "../../services/stt/types";

export interface LiveTokens {
  final: SttToken[];
  nonFinal: SttToken[];
}

export const noLiveTokens = (): LiveTokens => ({ final: [], nonFinal: [] });

/** Adds one message: final tokens are kept, the others replace the previous unfinished ones. */
export function addMessage(tokens: LiveTokens, message: SttServerMessage): LiveTokens {
  const incoming = (message.tokens ?? []).filter((t) => t.text !== FIN_TOKEN);
  if (!message.tokens?.length) return tokens;
  return { final: [...tokens.final, ...incoming.filter((t) => t.is_final)], nonFinal: incoming.filter((t) => !t.is_final) };
}

/** The text shown: final then unfinished tokens; while translating, source-language tokens are left out. */
export function liveText(tokens: LiveTokens, translating: boolean): string {
  let text = "";
  for (const t of [...tokens.final, ...tokens.nonFinal]) if (!(translating && t.translation_status === "original")) text += t.text;
  return text;
}
