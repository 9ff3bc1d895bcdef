import { expect, it } from "vitest";
import { addMessage, liveText, noLiveTokens } from "./liveText";
import { overlayWarning, type WarningInputs } from "./overlayWarnings";

const fine: WarningInputs = { isViewer: false, status: "listening", hasMicPermission: true, noAudio: false };

it.each<[Partial<WarningInputs>, string | null]>([
  [{}, null],
  [{ isViewer: true, status: "error", hasMicPermission: false, noAudio: true }, "isViewer"],
  [{ status: "error", hasMicPermission: false, noAudio: true }, "error"],
  [{ status: "no_api_key", hasMicPermission: false }, "no-mic"],
  [{ status: "no_api_key", noAudio: true }, "no-api-key"],
  [{ noAudio: true }, "no-audio"],
  [{ status: "disconnected" }, null],
])("%o shows %s", (inputs, key) => {
  expect(overlayWarning({ ...fine, ...inputs })?.key ?? null).toBe(key);
});

it("shows the translation and same-language speech but not the source while translating", () => {
  let tokens = noLiveTokens();
  tokens = addMessage(tokens, {
    tokens: [
      { text: "Hola", is_final: true, translation_status: "original" },
      { text: "Hello", is_final: true, translation_status: "translation" },
      { text: " OK", is_final: true, translation_status: "none" },
      { text: "<fin>", is_final: true },
      { text: " mun", is_final: false, translation_status: "original" },
      { text: " wor", is_final: false, translation_status: "translation" },
    ],
  });
  expect(liveText(tokens, true)).toBe("Hello OK wor");
  expect(liveText(tokens, false)).toBe("HolaHello OK mun wor");
  expect(addMessage(tokens, { tokens: [], total_audio_proc_ms: 5 })).toBe(tokens);
});
