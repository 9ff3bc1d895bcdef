import { describe, expect, it } from "vitest";
import { EMPTY_SOURCE_ANSWERS, clampStep, shuffled, sourcePayload, stepAfter, stepBefore, useCasePayload, USE_CASES } from "./onboardingSteps";

describe("step order", () => {
  it.each([
    // step, mac, after, before
    [1, false, 2, 0],
    [3, false, 5, 2],
    [5, false, 6, 3],
    [3, true, 4, 2],
    [5, true, 6, 4],
  ])("from step %i (macOS %s) forward is %i, back is %i", (step, mac, after, before) => {
    expect(stepAfter(step, mac)).toBe(after);
    expect(stepBefore(step, mac)).toBe(before);
  });

  it.each([
    [undefined, false, 1],
    [0, false, 1],
    [-3, false, 1],
    [9, false, 6],
    [Number.NaN, false, 1],
    ["3", false, 1],
    [2.7, false, 2],
    [4, false, 5],
    [4, true, 4],
    [6, false, 6],
  ])("a stored step %s (macOS %s) shows step %i", (stored, mac, shown) => {
    expect(clampStep(stored, mac)).toBe(shown);
  });
});

describe("questionnaire payloads", () => {
  it.each([
    ["only the chosen sources", { sources: ["Search engine"] }, { question: "source", sources: ["Search engine"] }],
    [
      "a social platform, its other text only with its Other",
      { sources: ["Social media"], socialPlatforms: ["Instagram", "Other"], socialOther: "Mastodon" },
      { question: "source", sources: ["Social media"], socialMediaPlatforms: ["Instagram", "Other"], socialMediaOther: "Mastodon" },
    ],
    [
      "a follow-up whose source was unchosen again is not sent",
      { sources: ["Event"], socialPlatforms: ["Instagram"], newsletter: "Weekly", chatApps: ["Claude"] },
      { question: "source", sources: ["Event"] },
    ],
    [
      "newsletter, chat app and other",
      { sources: ["Newsletter", "AI chat", "Other"], newsletter: "Weekly", chatApps: ["Gemini"], chatOther: "ignored", other: "A poster" },
      { question: "source", sources: ["Newsletter", "AI chat", "Other"], newsletter: "Weekly", aiChatApps: ["Gemini"], other: "A poster" },
    ],
  ])("%s", (_, answers, expected) => {
    expect(sourcePayload({ ...EMPTY_SOURCE_ANSWERS, ...answers })).toEqual(expected);
  });

  it("sends the use cases in the order chosen; the list order is drawn once", () => {
    expect(useCasePayload(["work_productivity", "studying_lectures"])).toEqual({ question: "use_case", use_cases: ["work_productivity", "studying_lectures"] });
    const keys = [0.9, 0.1, 0.5, 0.3, 0.7, 0.2];
    let i = 0;
    expect(shuffled(USE_CASES, () => keys[i++]).map((u) => u.id)).toEqual([
      "real_time_translation",
      "work_productivity",
      "interviews_content_creation",
      "voice_typing_any_app",
      "studying_lectures",
      "meetings_conversations",
    ]);
  });
});
