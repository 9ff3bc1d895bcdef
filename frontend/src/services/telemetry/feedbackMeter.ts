// The length meter beside the feedback message.

export const FEEDBACK_EMOJI = ["🫩", "😕", "😐", "🙂", "😀", "😃", "🎉"] as const;
const FULL_AT = 150;

export function feedbackMeter(length: number): { percent: number; emoji: string } {
  const percent = Math.min(100, (length / FULL_AT) * 100);
  let index: number;
  if (length < 3) index = 0;
  else if (length >= FULL_AT) index = FEEDBACK_EMOJI.length - 1;
  else index = Math.min(5, 1 + Math.floor(((length - 3) / 147) * 5));
  return { percent, emoji: FEEDBACK_EMOJI[index] };
}
