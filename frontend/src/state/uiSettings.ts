// View preferences of the transcript pages, kept in the page's local storage.
import { createSlice, type PayloadAction } from "@reduxjs/toolkit";

export type TranslationView = "source" | "translation" | "both";

export const FONT_SIZE_KEY = "transcription-font-size";
export const TRANSLATION_VIEW_KEY = "translation-view";
const DEFAULT_FONT_SIZE = 20;

function readStorage(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStorage(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch (error) {
    console.warn("[SETTINGS] Could not write local storage:", key, error);
  }
}

export function readTranscriptionFontSize(): number {
  const text = readStorage(FONT_SIZE_KEY);
  if (text === null) return DEFAULT_FONT_SIZE;
  const size = Number.parseInt(text, 10);
  // A stored text that is not a number would otherwise give NaN and break every transcript.
  return Number.isFinite(size) ? size : DEFAULT_FONT_SIZE;
}

export function readTranslationView(): TranslationView {
  const value = readStorage(TRANSLATION_VIEW_KEY);
  return value === "source" || value === "translation" || value === "both" ? value : "both";
}

export const uiSettings = createSlice({
  name: "uiSettings",
  initialState: () => ({ transcriptionFontSize: readTranscriptionFontSize(), translationView: readTranslationView() }),
  reducers: {
    setTranscriptionFontSize(state, action: PayloadAction<number>) {
      state.transcriptionFontSize = action.payload;
      writeStorage(FONT_SIZE_KEY, String(action.payload));
    },
    setTranslationView(state, action: PayloadAction<TranslationView>) {
      state.translationView = action.payload;
      writeStorage(TRANSLATION_VIEW_KEY, action.payload);
    },
  },
});

export const { setTranscriptionFontSize, setTranslationView } = uiSettings.actions;
