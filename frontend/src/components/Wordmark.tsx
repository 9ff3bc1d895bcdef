// The product wordmark (1149 × 166 units): coloured on light backgrounds, white on primary.
import { palette } from "../utils/palette";

interface Props {
  variant?: "color" | "white";
  width?: number | string;
  height?: number | string;
}

export function Wordmark({ variant = "color", width, height }: Props) {
  const first = variant === "white" ? "#FFFFFF" : palette.primary[950];
  const second = variant === "white" ? "#FFFFFF" : palette.primary[500];
  return (
    <svg viewBox="0 0 1149 166" width={width} height={height} role="img" aria-label="Quorel" style={{ display: "block" }}>
      <text x="574.5" y="150" textAnchor="middle" fontFamily="Inter, system-ui, sans-serif" fontSize="220" fontWeight="700" letterSpacing="12">
        <tspan fill={first}>Quo</tspan>
        <tspan fill={second}>rel</tspan>
      </text>
    </svg>
  );
}
