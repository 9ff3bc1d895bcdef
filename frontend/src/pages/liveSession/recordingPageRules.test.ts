import { describe, expect, it } from "vitest";
import type { SttContext } from "../../services/settings/context";
import type { Project } from "../../state/types";
import { summarizeContext } from "./contextSummary";
import { chosenProjectGone, projectChoices } from "./projectChoice";

const project = (id: string, name: string, is_personal = false): Project => ({
  id, name, is_personal, description: null, display_icon: "folder", display_color: "#1881FF", member_count: 1, transcription_count: 0,
});
const PROJECTS = [project("p-zeta", "Zeta"), project("me", "Personal", true), project("p-alpha", "alpha"), project("p-beta", "Beta")];

describe("projectChoices", () => {
  it.each<[string, readonly Project[] | undefined, string | null, string | null, boolean]>([
    ["a chosen project shows itself", PROJECTS, "p-beta", "p-beta", false],
    ["no choice shows the personal project as None", PROJECTS, null, "me", true],
    ["an identifier not in the list falls back to the personal project", PROJECTS, "gone", "me", true],
    ["the personal project chosen reads None", PROJECTS, "me", "me", true],
    ["a failed or loading list shows None", undefined, "p-beta", null, true],
  ])("%s", (_name, projects, selected, shownId, none) => {
    const c = projectChoices(projects, selected);
    expect(c.shown?.id ?? null).toBe(shownId);
    expect(c.shownIsNone).toBe(none);
    expect(c.noneSelected).toBe(selected === null || selected === "me");
  });

  it("lists the other projects by name in locale order, without the personal one", () => {
    expect(projectChoices(PROJECTS, null).others.map((p) => p.name)).toEqual(["alpha", "Beta", "Zeta"]);
  });

  // A choice the loaded list does not hold (another organization's, or deleted) is dropped, so
  // the save sends what the pill shows; a list not loaded yet decides nothing.
  it.each<[string, readonly Project[] | undefined, string | null, boolean]>([
    ["in the list", PROJECTS, "p-beta", false],
    ["not in the list", PROJECTS, "p-other-org", true],
    ["list not loaded", undefined, "p-other-org", false],
    ["nothing chosen", PROJECTS, null, false],
  ])("a chosen project %s: dropped %s", (_name, projects, selected, gone) => {
    expect(chosenProjectGone(projects, selected)).toBe(gone);
  });
});

describe("summarizeContext", () => {
  const context = (terms: string[], generalKeys: string[] = []): SttContext => ({ terms, general: generalKeys.map((key) => ({ key, value: "v" })), text: "" });
  it.each<[string, SttContext | null, Partial<ReturnType<typeof summarizeContext>>]>([
    ["none at all", null, { isSet: false, terms: [], more: "", general: "" }],
    ["blank terms and keys count as none", context([" ", ""], ["  "]), { isSet: false }],
    ["five terms show three and +2 more", context(["a", "b", " ", "c", "d", "e"]), { isSet: true, terms: ["a", "b", "c"], more: "+2 more" }],
    ["one general entry", context([], ["topic"]), { isSet: true, general: "1 general entry" }],
    ["two general entries", context([], ["topic", "people"]), { isSet: true, general: "2 general entries" }],
  ])("%s", (_name, value, expected) => {
    expect(summarizeContext(value)).toMatchObject(expected);
  });
});
