// The three modes the sign-in screen presents.
import { IconKeyboard, IconLanguage, IconMessages, type Icon } from "@tabler/icons-react";

export interface LoginSlide {
  mode: string;
  title: string;
  icon: Icon;
}

export const LOGIN_SLIDES: readonly LoginSlide[] = [
  { mode: "Talvera", title: "Transcribe conversations in real time, generate summaries, analysis, and answers to your questions.", icon: IconMessages },
  { mode: "Translator", title: "Translate conversations in real time with no waiting, even as people switch languages mid-sentence.", icon: IconLanguage },
  { mode: "Voice Typing", title: "Easily dictate text into any app – fast, accurate, and in any language. Speak naturally from wherever you’re working.", icon: IconKeyboard },
];

/** Time each slide is shown while the pointer is outside the carousel, in milliseconds. */
export const SLIDE_INTERVAL_MS = 5000;
