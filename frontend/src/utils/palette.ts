// Colour constants shared by the screens and the theme.

export const palette = {
  primary: { 50: "#CFE4FD", 250: "#83BBFF", 500: "#1881FF", 750: "#004AA3", 950: "#263971" },
  quorelGreen: "#00ff85",
  neutral: {
    lightGrey: "#FAFAFA",
    lightBlue: "#EEEFF4",
    darkBlue: "#D1D8E0",
    grey: "#9EA4AA",
    darkGrey1: "#7C8085",
    darkGrey2: "#383A3D",
  },
  info: { 50: "#CFE4FD", 500: "#1881FF", 950: "#263971" },
  success: { 50: "#C8ECD9", 250: "#79DFAA", 500: "#00D868", 950: "#005F2E" },
  warning: { 50: "#FDF4F0", 250: "#FFAC86", 500: "#FF5100" },
  error: { 50: "#FFEAEF", 500: "#FF3A6E", 950: "#8D1E3C" },
} as const;

/** Colours of the built-in text styles. */
export const styleColors = { yellow: "#edc958", neutralGray: "#7f7f7f", softGreen: "#98df8a" } as const;

export const speakerColors = [
  "#5aa155", "#007ecc", "#e0585b", "#f18f3b", "#77b7b2", "#edc958", "#af7aa0", "#fe9ea8", "#9c7561",
  "#bab0ac", "#8884d8", "#82ca9d", "#ff7f0e", "#1f77b4", "#d62728", "#9467bd", "#8c564b", "#e377c2",
  "#7f7f7f", "#bcbd22", "#17becf", "#aec7e8", "#c5b0d5", "#ffbb78", "#98df8a",
] as const;

/** Colour of speaker n, counted from 1. */
export function speakerColor(n: number): string {
  const len = speakerColors.length;
  return speakerColors[(((n - 1) % len) + len) % len];
}
