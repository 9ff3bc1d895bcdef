// Colour helpers shared by badges and the overlay.

/** The red, green and blue components (0 to 255) of "#rgb" or "#rrggbb", or null. */
export function rgbOf(color: string): [number, number, number] | null {
  const m = /^#?([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(color.trim());
  if (!m) return null;
  const hex = m[1].length === 3 ? [...m[1]].map((c) => c + c).join("") : m[1];
  return [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16)) as [number, number, number];
}

/** Whether dark text reads better on the colour: Rec. 709 luma of at least 128. */
export function isLightColor(color: string): boolean {
  const rgb = rgbOf(color);
  if (!rgb) return false;
  const [r, g, b] = rgb;
  return 0.2126 * r + 0.7152 * g + 0.0722 * b >= 128;
}
