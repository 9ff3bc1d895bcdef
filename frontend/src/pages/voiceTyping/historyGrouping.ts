// Ordering, paging and day grouping of the dictation history, and the reading of its timestamps.
import dayjs, { type Dayjs } from "dayjs";

export const PAGE_SIZE = 50;

/** A dictation as the native history stores it. */
export interface LocalDictationRecord {
  timestamp: string;
  text: string;
  originalText: string;
  textStyle: string;
  color: string;
  durationMs: number;
  languages: string;
  targetApp: string;
  restyled: boolean;
  translated: boolean;
}

export interface DayGroup {
  date: string;
  label: string;
  dictations: LocalDictationRecord[];
}

// "YYYY-MM-DD HH:MM:SS[.fff|.ffffff|.fffffffff] UTC". Read field by field: engines differ in
// what `Date` accepts beyond three fraction digits.
const TIMESTAMP = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})(?:\.(\d{3}|\d{6}|\d{9}))? UTC$/;

/** Milliseconds since the epoch of a stored timestamp, or null when it is not in that form. */
export function timestampMillis(timestamp: string): number | null {
  const m = TIMESTAMP.exec(timestamp);
  if (!m) return null;
  const [year, month, day, hour, minute, second] = m.slice(1, 7).map(Number);
  const millis = m[7] ? Number(m[7].slice(0, 3)) : 0;
  const value = Date.UTC(year, month - 1, day, hour, minute, second, millis);
  // Date.UTC rolls over impossible dates (February 30th); such a text is not a timestamp.
  const check = new Date(value);
  if (check.getUTCMonth() !== month - 1 || check.getUTCDate() !== day || hour > 23 || minute > 59 || second > 59) return null;
  return value;
}

/** The record's time in the computer's time zone; null for an unreadable timestamp. */
export function localTime(timestamp: string): Dayjs | null {
  const ms = timestampMillis(timestamp);
  return ms === null ? null : dayjs(ms);
}

const byNewest = (a: LocalDictationRecord, b: LocalDictationRecord) => (a.timestamp < b.timestamp ? 1 : a.timestamp > b.timestamp ? -1 : 0);

/**
 * The records newest first, in a new array. The history usually arrives in one order already
 * (oldest first, as it was written): that is checked in one pass and only reversed, so a long
 * history is not sorted on the page's thread; any other order is sorted.
 */
export function newestFirst(records: ReadonlyArray<LocalDictationRecord>): LocalDictationRecord[] {
  let ascending = true;
  let descending = true;
  for (let i = 1; i < records.length && (ascending || descending); i++) {
    const order = byNewest(records[i - 1], records[i]);
    if (order > 0) descending = false;
    else if (order < 0) ascending = false;
  }
  if (descending) return [...records];
  if (ascending) return [...records].reverse();
  return [...records].sort(byNewest);
}

export const pageCount = (count: number) => Math.max(1, Math.ceil(count / PAGE_SIZE));

/** The records of a 1-based page of the sorted list (the page is clamped to those that exist). */
export function pageOf<T>(sorted: ReadonlyArray<T>, page: number): T[] {
  const p = Math.min(Math.max(1, page), pageCount(sorted.length));
  return sorted.slice((p - 1) * PAGE_SIZE, p * PAGE_SIZE);
}

function dayLabel(day: Dayjs, now: Dayjs): string {
  if (day.isSame(now, "day")) return "Today";
  if (day.isSame(now.subtract(1, "day"), "day")) return "Yesterday";
  return day.format("MMMM D, YYYY");
}

/** Groups a page by local day, newest day first; records keep their order within a day. */
export function groupByDay(records: ReadonlyArray<LocalDictationRecord>, now: Dayjs = dayjs()): DayGroup[] {
  const groups = new Map<string, DayGroup>();
  for (const record of records) {
    const time = localTime(record.timestamp);
    const date = time ? time.format("YYYY-MM-DD") : "";
    let group = groups.get(date);
    if (!group) {
      group = { date, label: time ? dayLabel(time, now) : "Unknown date", dictations: [] };
      groups.set(date, group);
    }
    group.dictations.push(record);
  }
  return [...groups.values()].sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
}
