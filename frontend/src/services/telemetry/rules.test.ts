import { describe, expect, it } from "vitest";
import type { Membership } from "../../state/types";
import { feedbackMeter } from "./feedbackMeter";
import { countTokenChars, isUserActive, type ActivityRecord } from "./userActive";
import { userType } from "./userType";

const membership = (is_personal: boolean, is_creator: boolean): Membership => ({
  organization_id: "o",
  organization_name: "O",
  is_personal,
  is_creator,
  region: { name: "eu", api_host: "https://eu.example" },
});

describe("userType", () => {
  it.each([
    [undefined, "none"],
    [membership(true, true), "paid"],
    [membership(true, false), "paid"],
    [membership(false, true), "businessCreator"],
    [membership(false, false), "businessViewer"],
  ] as const)("%j is %s", (m, expected) => {
    expect(userType(m)).toBe(expected);
  });
});

describe("isUserActive", () => {
  it.each<[ActivityRecord, boolean]>([
    [{ activationSource: "voice_typing", durationMs: 4000, transcriptChars: 25 }, true],
    [{ activationSource: "voice_typing", durationMs: 4000, transcriptChars: 19 }, false],
    [{ activationSource: "voice_typing", durationMs: 5000 }, true],
    [{ activationSource: "voice_typing", durationMs: 4999, transcriptChars: 20 }, true],
    [{ activationSource: "history" }, true],
    [{ activationSource: "transcription", durationMs: 29999, transcriptChars: 99, translatedChars: 99 }, false],
    [{ activationSource: "transcription", durationMs: 30000 }, true],
    [{ activationSource: "translation", transcriptChars: 100 }, true],
    [{ activationSource: "translation", translatedChars: 100 }, true],
    [{ activationSource: "transcription" }, false],
  ])("%j → %s", (record, expected) => {
    expect(isUserActive(record)).toBe(expected);
  });
});

describe("countTokenChars", () => {
  it.each([
    [[], 0, 0],
    [[{ text: "Hello" }, { pause: true }, { text: " wörld", translation_status: "original" }], 11, 0],
    [[{ text: "Hola", translation_status: "translation" }, { text: "Hi", translation_status: "none" }, { text: "x" }], 3, 4],
    [[{ pause: true, text: "ignored" }, {}], 0, 0],
  ])("%j → %i transcript, %i translated", (tokens, transcriptChars, translatedChars) => {
    expect(countTokenChars(tokens)).toEqual({ transcriptChars, translatedChars });
  });
});

describe("feedbackMeter", () => {
  it.each([
    [0, "🫩", 0],
    [2, "🫩", (2 / 150) * 100],
    [3, "😕", 2],
    [32, "😕", (32 / 150) * 100],
    [33, "😐", 22],
    [121, "😃", (121 / 150) * 100],
    [149, "😃", (149 / 150) * 100],
    [150, "🎉", 100],
    [2000, "🎉", 100],
  ])("%i characters → %s", (length, emoji, percent) => {
    const meter = feedbackMeter(length);
    expect(meter.emoji).toBe(emoji);
    expect(meter.percent).toBeCloseTo(percent, 5);
  });
});
