// The three modes the sign-in screen presents.
import talvera from "../../assets/onboarding-talvera-transcription.svg";
import translator from "../../assets/onboarding-translator-between.svg";
import voiceTyping from "../../assets/onborading-voicetyping-splash.svg";

export interface LoginSlide {
  mode: string;
  title: string;
  /** The slide's picture (an address of an embedded file). */
  picture: string;
}

export const LOGIN_SLIDES: readonly LoginSlide[] = [
  { mode: "Talvera", title: "Transcribe conversations in real time, generate summaries, analysis, and answers to your questions.", picture: talvera },
  { mode: "Translator", title: "Translate conversations in real time with no waiting, even as people switch languages mid-sentence.", picture: translator },
  { mode: "Voice Typing", title: "Easily dictate text into any app – fast, accurate, and in any language. Speak naturally from wherever you’re working.", picture: voiceTyping },
];

/** Time each slide is shown while the pointer is outside the carousel, in milliseconds. */
export const SLIDE_INTERVAL_MS = 5000;
