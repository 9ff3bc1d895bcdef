// A thin ring filled clockwise from the top to a percentage, drawn over a round button.
import { ringDashArray } from "../../services/recording/uploadDisplay";

export function ProgressRing({ size, radius, stroke, percent, color }: { size: number; radius: number; stroke: number; percent: number; color: string }) {
  const c = size / 2;
  return (
    <svg width={size} height={size} viewBox={`0 0 ${size} ${size}`} style={{ position: "absolute", inset: 0, pointerEvents: "none", transform: "rotate(-90deg)" }} aria-hidden data-percent={percent}>
      <circle cx={c} cy={c} r={radius} fill="none" stroke="rgba(0,0,0,0.08)" strokeWidth={stroke} />
      <circle cx={c} cy={c} r={radius} fill="none" stroke={color} strokeWidth={stroke} strokeDasharray={ringDashArray(radius, percent)} strokeLinecap="round" />
    </svg>
  );
}
