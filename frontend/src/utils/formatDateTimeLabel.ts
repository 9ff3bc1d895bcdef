// "Mar 5, 2026 · 2:07 PM": a record's time in US English, in the local time zone.
export function formatDateTimeLabel(time: string | number | Date): string {
  const date = new Date(time);
  if (Number.isNaN(date.getTime())) return "";
  const day = date.toLocaleDateString("en-US", { day: "numeric", month: "short", year: "numeric" });
  const clock = date.toLocaleTimeString("en-US", { hour: "numeric", minute: "2-digit", hour12: true });
  return `${day} · ${clock}`;
}
