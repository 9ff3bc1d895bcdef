// Text styles: the built-in ones and the user's own (kept natively in "styles.json").
import { palette, styleColors } from "../../utils/palette";

export const TextStyleId = {
  PLAIN: "plain",
  FORMAL: "formal",
  CASUAL: "casual",
  VERY_CASUAL: "very_casual",
  NONE: "none",
} as const;
export type TextStyleId = (typeof TextStyleId)[keyof typeof TextStyleId];

export const TEXT_STYLE_COLORS: Record<TextStyleId, string> = {
  plain: palette.primary[500],
  formal: palette.primary[750],
  casual: styleColors.softGreen,
  very_casual: styleColors.yellow,
  none: styleColors.neutralGray,
};

/** A custom style as the native store keeps it. */
export interface TextStyleRecord {
  id: string;
  name: string;
  prompt: string;
  color: string;
}

export type TextStyle =
  | { id: TextStyleId; name: string; description: string; color: string; example: string; isCustom: false }
  | (TextStyleRecord & { example: string; isCustom: true });

export const BUILT_IN_TEXT_STYLES: readonly TextStyle[] = [
  {
    id: "plain",
    name: "Default",
    description: "Cleaned up text with natural punctuation, close to what you said.",
    color: TEXT_STYLE_COLORS.plain,
    example: "I finished the report. It's ready for review.",
    isCustom: false,
  },
  {
    id: "formal",
    name: "Formal",
    description: "Professional tone with complete sentences and proper grammar.",
    color: TEXT_STYLE_COLORS.formal,
    example: "I have finished the report. It is ready for review.",
    isCustom: false,
  },
  {
    id: "casual",
    name: "Casual",
    description: "Relaxed tone, light punctuation, keeps your natural phrasing.",
    color: TEXT_STYLE_COLORS.casual,
    example: "I finished the report, it's ready for review.",
    isCustom: false,
  },
  {
    id: "very_casual",
    name: "Very casual",
    description: "Lowercase, minimal punctuation. Like a quick chat message.",
    color: TEXT_STYLE_COLORS.very_casual,
    example: "i finished the report its ready for review",
    isCustom: false,
  },
  { id: "none", name: "No styling", description: "", color: TEXT_STYLE_COLORS.none, example: "", isCustom: false },
];

const BUILT_IN_IDS = new Set<string>(Object.values(TextStyleId));
export const isBuiltInTextStyleId = (id: string): id is TextStyleId => BUILT_IN_IDS.has(id);

/** The built-ins in their order, then the custom styles by name (locale-aware). */
export function buildTextStyleList(custom: readonly TextStyleRecord[]): TextStyle[] {
  const sorted = [...custom].sort((a, b) => a.name.localeCompare(b.name));
  return [...BUILT_IN_TEXT_STYLES, ...sorted.map((s) => ({ ...s, example: s.prompt, isCustom: true as const }))];
}
