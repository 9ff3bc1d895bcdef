import dayjs from "dayjs";
import { describe, expect, it } from "vitest";
import type { TranscriptionRecord } from "../../services/api/types";
import { countLabel, formatRecordingDuration, groupTranscriptionsByDay, recordTimeLabel, recordTimeMillis } from "./transcriptionListing";

describe("formatRecordingDuration", () => {
  it.each([
    [3_725_000, "1 hr 2 min 5 s"],
    [7_200_000, "2 hrs"],
    [60_000, "1 min"],
    [3_600_000, "1 hr"],
    [59_999, "59 s"],
    [999, "0 s"],
    [undefined, "0 s"],
    [Number.NaN, "0 s"],
    [-5000, "0 s"],
  ])("%s ms reads %s", (ms, text) => expect(formatRecordingDuration(ms)).toBe(text));
});

it.each([
  [1, "transcription", "1 Transcription"],
  [12, "transcription", "12 Transcriptions"],
  [0, "translation", "0 Translations"],
] as const)("count %i of %s reads %s", (count, type, text) => expect(countLabel(count, type)).toBe(text));

describe("recordTimeMillis", () => {
  it.each([
    ["2026-03-05T10:00:00Z", Date.UTC(2026, 2, 5, 10)],
    // Without a zone the back end means UTC, never the computer's zone.
    ["2026-03-05T10:00:00", Date.UTC(2026, 2, 5, 10)],
    ["2026-03-05T10:00:00.123456", Date.UTC(2026, 2, 5, 10, 0, 0, 123)],
    ["2026-03-05T12:00:00+02:00", Date.UTC(2026, 2, 5, 10)],
    ["yesterday", null],
    ["", null],
  ])("%s", (text, ms) => expect(recordTimeMillis(text)).toBe(ms));
});

describe("recordTimeLabel", () => {
  it("reads a zone-less back-end time as UTC and shows it in the computer's zone", () => {
    const zone = process.env.TZ;
    process.env.TZ = "Asia/Tokyo"; // UTC+9 all year: a reading in the wrong zone is 9 hours off
    try {
      expect(recordTimeLabel("2026-03-05T10:00:00")).toBe("Mar 5, 2026 · 7:00 PM");
      expect(recordTimeLabel("2026-03-05T10:00:00Z")).toBe("Mar 5, 2026 · 7:00 PM");
      expect(recordTimeLabel("not a time")).toBe("");
    } finally {
      if (zone === undefined) delete process.env.TZ;
      else process.env.TZ = zone;
    }
  });
});

describe("groupTranscriptionsByDay", () => {
  const record = (id: string, created_at: string) => ({ id, created_at }) as TranscriptionRecord;
  const at = (day: dayjs.Dayjs, hour: number) => day.hour(hour).minute(0).second(0).millisecond(0).toISOString();

  it("groups by the local day of the UTC time, newest first by parsed time", () => {
    const now = dayjs();
    const today = now.startOf("day");
    const yesterday = today.subtract(1, "day");
    // The answer's order puts the morning record first and writes one time with more fraction
    // digits, which a text comparison would sort wrongly.
    const records = [
      record("morning", at(today, 9)),
      record("evening", at(today, 18).replace(".000Z", ".000000Z")),
      record("old", at(yesterday, 23)),
      record("march", "2026-03-05T12:00:00Z"),
    ];
    const groups = groupTranscriptionsByDay(records, now);
    expect(groups.map((g) => [g.label, g.records.map((r) => r.id)])).toEqual([
      ["Today", ["evening", "morning"]],
      ["Yesterday", ["old"]],
      [dayjs(Date.UTC(2026, 2, 5, 12)).format("MMMM D, YYYY"), ["march"]],
    ]);
  });
});
