import { describe, expect, it, vi } from "vitest";
import { loadStartupFlags } from "./startupFlags";

describe("start-up flags", () => {
  it.each<[string, unknown, boolean, Array<[string, unknown]>]>([
    ["absent: counts as true and is written back", undefined, true, [["isOnboarding", true]]],
    ["stored true: nothing written", true, true, []],
    ["stored false: nothing written", false, false, []],
    ["not a boolean: written back as the boolean it counts as", "yes", true, [["isOnboarding", true]]],
  ])("isOnboarding %s", async (_name, stored, expected, writes) => {
    const saved: Array<[string, unknown]> = [];
    const flags = await loadStartupFlags(
      {
        getFromUserStore: async (key) => (key === "isOnboarding" ? stored : key === "isVoiceTypingOnboarding" ? true : undefined),
        saveToUserStore: async (key, value) => void saved.push([key, value]),
      },
      () => true,
    );
    expect(flags).toEqual({ isOnboarding: expected, isTalveraOnboarding: false, isTranslatorOnboarding: false, isVoiceTypingOnboarding: true });
    expect(saved).toEqual(writes);
  });

  it("answers nothing when a newer sign-in overtook the reads", async () => {
    const save = vi.fn();
    expect(await loadStartupFlags({ getFromUserStore: async () => undefined, saveToUserStore: save }, () => false)).toBeNull();
    expect(save).not.toHaveBeenCalled();
  });
});
