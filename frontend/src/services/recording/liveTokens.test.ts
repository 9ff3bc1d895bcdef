import { describe, expect, it } from "vitest";
import type { SttToken } from "../stt/types";
import { AppendList } from "../../utils/appendList";
import { ingestTokens, promoteNonFinalTokens, savedTokens, withPauseMarker } from "./liveTokens";
import { recordingName, uploadName } from "./names";
import type { LiveEntry } from "./types";
import { ringDashArray, uploadPercent, uploadingTooltip } from "./uploadDisplay";

const tok = (text: string, is_final = true, extra: Partial<SttToken> = {}): SttToken => ({ text, is_final, speaker: "1", language: "en", start_ms: 0, end_ms: 10, ...extra });
const texts = (entries: Iterable<LiveEntry>) => [...entries].map((e) => ("pause" in e ? "‖" : e.text));

describe("live transcript rules", () => {
  it("keeps finals in order and replaces the non-final tail with each message", () => {
    let t = ingestTokens({ finalTokens: AppendList.empty(), nonFinalTokens: [] }, [tok("Hel"), tok("lo", false)]);
    t = ingestTokens(t, [tok("lo"), tok(" wor", false), tok("ld", false)]);
    expect(texts(t.finalTokens)).toEqual(["Hel", "lo"]);
    expect(texts(t.nonFinalTokens)).toEqual([" wor", "ld"]);
  });

  it.each([
    { name: "tail promoted, then a spacer copying the last token", finals: ["A"], tail: [" b"], spacer: true, expected: ["A", " b", " "] },
    { name: "no spacer after a spacer", finals: ["A", " "], tail: [], spacer: true, expected: ["A", " "] },
    { name: "no spacer after a pause marker", finals: ["A", "‖"], tail: [], spacer: true, expected: ["A", "‖"] },
    { name: "nothing on an empty transcript", finals: [], tail: [], spacer: true, expected: [] },
    { name: "offline: promoted without a spacer", finals: ["A"], tail: [" b"], spacer: false, expected: ["A", " b"] },
  ])("promotion: $name", ({ finals, tail, spacer, expected }) => {
    const finalTokens = AppendList.from<LiveEntry>(finals.map((f) => (f === "‖" ? { pause: true } : tok(f))));
    const result = promoteNonFinalTokens({ finalTokens, nonFinalTokens: tail.map((x) => tok(x, false)) }, { spacer });
    expect(texts(result.finalTokens)).toEqual(expected);
    expect(result.nonFinalTokens).toEqual([]);
    expect([...result.finalTokens].every((e) => "pause" in e || e.is_final)).toBe(true);
    const last = result.finalTokens.at(-1);
    if (spacer && last && !("pause" in last) && last.text === " " && tail.length) expect(last).toMatchObject({ speaker: "1", language: "en", start_ms: 0, end_ms: 10 });
  });

  it("pausing twice leaves one marker, and saving drops markers", () => {
    const once = withPauseMarker(promoteNonFinalTokens({ finalTokens: AppendList.from<LiveEntry>([tok("A")]), nonFinalTokens: [] }).finalTokens);
    const twice = withPauseMarker(promoteNonFinalTokens({ finalTokens: once, nonFinalTokens: [] }).finalTokens);
    expect(texts(twice)).toEqual(["A", " ", "‖"]);
    expect(texts(savedTokens(twice))).toEqual(["A", " "]);
  });
});

describe("record names", () => {
  const at = new Date(2026, 2, 5, 14, 7);
  it.each([
    ["/home/ana/Music/Team sync.m4a", "Team sync"],
    ["/tmp/ notes .final.wav", "notes .final"],
    ["/tmp/.m4a", "Upload-2026-03-05-14-07"],
    ["/tmp/noextension", "noextension"],
  ])("a picked %s is named %s", (path, name) => expect(uploadName(path, at)).toBe(name));
  it("a recording is named after the local time", () => expect(recordingName(at)).toBe("Recording-2026-03-05-14-07"));
});

describe("upload progress display", () => {
  it("fills the ring's arc by the fraction done, not by the percentage itself", () => {
    const circumference = 2 * Math.PI * 24;
    expect(ringDashArray(24, 50)).toBe(`${circumference / 2} ${circumference}`);
    expect(ringDashArray(16, 100)).toBe(`${2 * Math.PI * 16} ${2 * Math.PI * 16}`);
    expect(ringDashArray(16, 0)).toBe(`0 ${2 * Math.PI * 16}`);
  });
  it("shows whole percent and megabytes, 0 before the size is known", () => {
    expect(uploadPercent(5, 0)).toBe(0);
    expect(uploadingTooltip(3 * 1024 * 1024, 12 * 1024 * 1024)).toBe("Uploading... 25% (3MB / 12MB)");
  });
});
