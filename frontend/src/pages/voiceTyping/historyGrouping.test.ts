import dayjs from "dayjs";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { groupByDay, newestFirst, pageCount, pageOf, timestampMillis, type LocalDictationRecord } from "./historyGrouping";

function record(timestamp: string, extra: Partial<LocalDictationRecord> = {}): LocalDictationRecord {
  return { timestamp, text: `text ${timestamp}`, originalText: "", textStyle: "plain", color: "", durationMs: 1000, languages: "en", targetApp: "Editor", restyled: false, translated: false, ...extra };
}

describe("timestamps", () => {
  it.each([
    ["2025-03-05 23:30:00 UTC", Date.UTC(2025, 2, 5, 23, 30, 0)],
    ["2025-03-05 23:30:00.123 UTC", Date.UTC(2025, 2, 5, 23, 30, 0, 123)],
    ["2025-03-05 23:30:00.123456 UTC", Date.UTC(2025, 2, 5, 23, 30, 0, 123)],
    ["2025-03-05 23:30:00.123456789 UTC", Date.UTC(2025, 2, 5, 23, 30, 0, 123)],
    ["2025-03-05 23:30:00.12 UTC", null],
    ["2025-03-05T23:30:00Z", null],
    ["2025-02-30 10:00:00 UTC", null],
    ["2025-03-05 24:00:00 UTC", null],
    ["", null],
  ])("%s", (text, expected) => {
    expect(timestampMillis(text)).toBe(expected);
  });
});

describe("grouping in a fixed time zone", () => {
  const saved = process.env.TZ;
  beforeEach(() => {
    process.env.TZ = "Asia/Tokyo"; // UTC+9, no daylight saving
  });
  afterEach(() => {
    process.env.TZ = saved;
  });

  it("groups by local day, newest first, with Today, Yesterday and dates", () => {
    const now = dayjs(Date.UTC(2025, 2, 7, 3, 0)); // 12:00 on March 7th in Tokyo
    const records = newestFirst([
      record("2025-03-05 23:30:00 UTC"), // 08:30 on March 6th local: yesterday
      record("2025-03-06 01:00:00.250 UTC"), // 10:00 on March 6th
      record("2025-03-07 00:15:00 UTC"), // 09:15 today
      record("2025-03-01 10:00:00.123456789 UTC"), // 19:00 on March 1st
      record("2025-03-04 14:59:59 UTC"), // 23:59 on March 4th
    ]);
    const groups = groupByDay(records, now);
    expect(groups.map((g) => [g.date, g.label, g.dictations.map((d) => localHm(d.timestamp))])).toEqual([
      ["2025-03-07", "Today", ["09:15"]],
      ["2025-03-06", "Yesterday", ["10:00", "08:30"]],
      ["2025-03-04", "March 4, 2025", ["23:59"]],
      ["2025-03-01", "March 1, 2025", ["19:00"]],
    ]);
  });
});

function localHm(timestamp: string) {
  return dayjs(timestampMillis(timestamp)!).format("HH:mm");
}

describe("paging", () => {
  const records = (n: number) => newestFirst(Array.from({ length: n }, (_, i) => record(`2025-03-05 10:${String(Math.floor(i / 60)).padStart(2, "0")}:${String(i % 60).padStart(2, "0")} UTC`)));

  it.each([
    [0, 1],
    [50, 1],
    [51, 2],
    [101, 3],
  ])("%i records make %i pages", (n, pages) => {
    expect(pageCount(n)).toBe(pages);
  });

  it("puts the 50 newest on page 1 and the oldest on page 2, and clamps a page past the end", () => {
    const sorted = records(51);
    expect(pageOf(sorted, 1)).toHaveLength(50);
    expect(pageOf(sorted, 1)[0].timestamp).toBe("2025-03-05 10:00:50 UTC");
    expect(pageOf(sorted, 2).map((r) => r.timestamp)).toEqual(["2025-03-05 10:00:00 UTC"]);
    expect(pageOf(sorted.slice(0, 50), 2)).toEqual(pageOf(sorted.slice(0, 50), 1));
  });
});

describe("newest first", () => {
  const ts = (n: number) => `2025-03-05 10:00:${String(n).padStart(2, "0")} UTC`;
  it.each<[string, number[]]>([
    ["oldest first, as written", [1, 2, 3, 4]],
    ["newest first already", [4, 3, 2, 1]],
    ["mixed", [2, 4, 1, 3]],
    ["ascending with one out of place at the end", [1, 2, 4, 3]],
    ["equal neighbours", [1, 2, 2, 3]],
    ["one", [1]],
    ["none", []],
  ])("%s", (_name, order) => {
    const input = order.map((n) => record(ts(n)));
    const frozen = Object.freeze([...input]);
    const sorted = newestFirst(frozen);
    expect(sorted.map((r) => r.timestamp)).toEqual([...order].sort((x, y) => y - x).map(ts));
    expect(sorted).not.toBe(frozen);
    expect(frozen).toEqual(input);
  });
});
