// Paging, day groups and the texts of the kept-transcription lists (the Transcribe and Translate
// pages and the project page).
import dayjs, { type Dayjs } from "dayjs";
import type { TranscriptionRecord, TranscriptionType } from "../../services/api/types";
import { formatDateTimeLabel } from "../../utils/formatDateTimeLabel";

export const TRANSCRIPTION_PAGE_SIZE = 30;

export const pageCountOf = (count: number) => Math.max(1, Math.ceil(count / TRANSCRIPTION_PAGE_SIZE));
export const offsetOfPage = (page: number) => (page - 1) * TRANSCRIPTION_PAGE_SIZE;

/** "1 hr 2 min 5 s", "2 hrs", "0 s" for nothing or an absent duration. */
export function formatRecordingDuration(ms: number | null | undefined): string {
  const s = Number.isFinite(ms) && (ms as number) > 0 ? Math.floor((ms as number) / 1000) : 0;
  const hours = Math.floor(s / 3600);
  const minutes = Math.floor((s % 3600) / 60);
  const seconds = s % 60;
  const parts: string[] = [];
  if (hours > 0) parts.push(`${hours} ${hours === 1 ? "hr" : "hrs"}`);
  if (minutes > 0) parts.push(`${minutes} min`);
  if (seconds > 0) parts.push(`${seconds} s`);
  return parts.length ? parts.join(" ") : "0 s";
}

/** "12 Transcriptions", "1 Translation". */
export function countLabel(count: number, type: TranscriptionType): string {
  const word = type === "translation" ? "Translation" : "Transcription";
  return `${count} ${word}${count === 1 ? "" : "s"}`;
}

// The back end writes UTC times, sometimes without a zone designator and with up to six
// fraction digits; both are read as UTC here rather than left to the engine's guess (a time
// without a zone would otherwise be read as local time).
const ISO_TIME = /^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2}(?::\d{2})?)(?:\.(\d+))?(Z|[+-]\d{2}:?\d{2})?$/i;

/** Milliseconds since the epoch of a record's time, or null when it cannot be read. */
export function recordTimeMillis(text: string | null | undefined): number | null {
  const m = text ? ISO_TIME.exec(text.trim()) : null;
  if (!m) return null;
  const fraction = m[3] ? `.${m[3].slice(0, 3).padEnd(3, "0")}` : "";
  const zone = !m[4] || m[4].toUpperCase() === "Z" ? "Z" : m[4].length === 5 ? `${m[4].slice(0, 3)}:${m[4].slice(3)}` : m[4];
  const value = Date.parse(`${m[1]}T${m[2].length === 5 ? `${m[2]}:00` : m[2]}${fraction}${zone}`);
  return Number.isNaN(value) ? null : value;
}

/** A record's date and time label ("Mar 5, 2026 · 2:07 PM", local time), its time read as UTC. */
export function recordTimeLabel(text: string | null | undefined): string {
  const ms = recordTimeMillis(text);
  return ms === null ? "" : formatDateTimeLabel(ms);
}

export interface TranscriptionDayGroup {
  key: string;
  label: string;
  records: TranscriptionRecord[];
}

function dayLabel(day: Dayjs, now: Dayjs): string {
  if (day.isSame(now, "day")) return "Today";
  if (day.isSame(now.subtract(1, "day"), "day")) return "Yesterday";
  return day.format("MMMM D, YYYY");
}

/**
 * Groups a page of records by the local day of their UTC creation time. Groups keep the order in
 * which the answer first mentions their day; within a day the newest record comes first.
 */
export function groupTranscriptionsByDay(records: readonly TranscriptionRecord[], now: Dayjs = dayjs()): TranscriptionDayGroup[] {
  const groups = new Map<string, { group: TranscriptionDayGroup; times: Map<TranscriptionRecord, number> }>();
  for (const record of records) {
    const ms = recordTimeMillis(record.created_at);
    const day = ms === null ? null : dayjs(ms);
    const key = day ? day.format("YYYY-MM-DD") : "unknown";
    let entry = groups.get(key);
    if (!entry) {
      entry = { group: { key, label: day ? dayLabel(day, now) : "Unknown date", records: [] }, times: new Map() };
      groups.set(key, entry);
    }
    entry.group.records.push(record);
    entry.times.set(record, ms ?? 0);
  }
  return [...groups.values()].map(({ group, times }) => ({ ...group, records: [...group.records].sort((a, b) => times.get(b)! - times.get(a)!) }));
}
