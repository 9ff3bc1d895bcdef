// Which badge a history record shows for its style.
import { isBuiltInTextStyleId, TEXT_STYLE_COLORS, type TextStyle } from "../../services/settings/textStyles";
import { styleColors } from "../../utils/palette";

/** The badge's label and colour, or null for unstyled records. */
export function recordStyleBadge(record: { textStyle: string; color: string }, styles: readonly TextStyle[]): { label: string; color: string } | null {
  const id = record.textStyle;
  if (!id || id === "none") return null;
  const label = styles.find((s) => s.id === id)?.name ?? "Custom";
  const color = record.color || (isBuiltInTextStyleId(id) ? TEXT_STYLE_COLORS[id] : "") || styleColors.neutralGray;
  return { label, color };
}
