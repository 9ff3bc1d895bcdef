// Upload progress as the buttons show it: a whole percentage, whole megabytes, and the visible
// arc of a progress ring (its circumference times the fraction done).
export function uploadPercent(sent: number, total: number): number {
  return total > 0 ? Math.round((sent / total) * 100) : 0;
}

export const wholeMegabytes = (bytes: number) => Math.round(bytes / 1024 / 1024);

export const ringCircumference = (radius: number) => 2 * Math.PI * radius;

/** stroke-dasharray of a ring filled to `percent`. */
export function ringDashArray(radius: number, percent: number): string {
  const circumference = ringCircumference(radius);
  const clamped = Math.min(100, Math.max(0, percent));
  return `${(circumference * clamped) / 100} ${circumference}`;
}

export const uploadingTooltip = (sent: number, total: number) => `Uploading... ${uploadPercent(sent, total)}% (${wholeMegabytes(sent)}MB / ${wholeMegabytes(total)}MB)`;
