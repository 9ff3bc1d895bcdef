import { describe, expect, it } from "vitest";
import type { OrganizationMember } from "../../services/api/types";
import type { Project } from "../../state/types";
import { allMembersSelection, allSelected, appearanceChanges, memberLabel, memberMatches, projectFormErrors, sameSet, shownProjects, toggleMember, EMPTY_PROJECT_FORM } from "./projectForm";

const member = (user_id: string, extra: Partial<OrganizationMember> = {}): OrganizationMember => ({
  user_id,
  user_email: `${user_id}@example.com`,
  user_first_name: null,
  user_last_name: null,
  is_admin: false,
  ...extra,
});
const project = (extra: Partial<Project> = {}): Project => ({ id: "p1", name: "Research", description: null, display_icon: "rocket", display_color: "#7950F2", is_personal: false, member_count: 1, transcription_count: 0, ...extra });

describe("access rules", () => {
  const a = member("a", { is_admin: true });
  const b = member("b", { is_admin: true });
  const c = member("c");
  const d = member("d");
  const members = [a, b, c, d];

  it("unchecking All members keeps exactly the admins and the signed-in user", () => {
    expect(allMembersSelection(members, false, "c")).toEqual(["a", "b", "c"]);
    expect(allMembersSelection(members, true, "c")).toEqual(["a", "b", "c", "d"]);
  });

  it.each([
    ["an admin", a, ["a", "c"], ["a", "c"]],
    ["the signed-in user", c, ["a", "c"], ["a", "c"]],
    ["another member, on", d, ["a", "c"], ["a", "c", "d"]],
    ["another member, off", d, ["a", "c", "d"], ["a", "c"]],
  ])("toggling %s", (_name, who, before, after) => expect(toggleMember(before, who, "c")).toEqual(after));

  it("All members is checked only when there are members and all are chosen", () => {
    expect(allSelected([], [])).toBe(false);
    expect(allSelected(members, ["d", "c", "b", "a"])).toBe(true);
    expect(allSelected(members, ["a", "b", "c"])).toBe(false);
    expect(sameSet(["a", "b"], ["b", "a"])).toBe(true);
    expect(sameSet(["a", "b"], ["a", "c"])).toBe(false);
  });

  it.each([
    [member("x", { user_first_name: "Ana", user_last_name: "Lima" }), "Ana Lima"],
    [member("x", { user_first_name: "Ana", user_last_name: "" }), "x@example.com"],
    [member("x"), "x@example.com"],
  ])("labels %o as %s", (m, label) => expect(memberLabel(m)).toBe(label));

  it("searches e-mail and names without regard to case", () => {
    const ana = member("x", { user_first_name: "Ana", user_last_name: "Lima" });
    expect(["LIM", "x@EX", "ana", ""].map((s) => memberMatches(ana, s))).toEqual([true, true, true, true]);
    expect(memberMatches(ana, "bo")).toBe(false);
  });
});

describe("project form", () => {
  it.each([
    ["", "Project name is required"],
    ["   ", "Project name is required"],
    ["Team", undefined],
  ])("name %j", (name, error) => expect(projectFormErrors({ ...EMPTY_PROJECT_FORM, name }).name).toBe(error));

  it("refuses a colour that is not six hex digits", () => {
    expect(projectFormErrors({ ...EMPTY_PROJECT_FORM, name: "x", displayColor: "blue" }).displayColor).toBeDefined();
    expect(projectFormErrors({ ...EMPTY_PROJECT_FORM, name: "x", displayColor: "#15aabf" }).displayColor).toBeUndefined();
  });

  it.each([
    ["nothing changed", project(), "rocket", "#7950f2", {}],
    ["the icon", project(), "star", "#7950F2", { display_icon: "star" }],
    ["the colour", project(), "rocket", "#15AABF", { display_color: "#15AABF" }],
    ["defaults of a project without look", project({ display_icon: "", display_color: "" }), "folder", "#1881FF", {}],
  ])("icon dialog sends %s", (_name, p, icon, color, sent) => expect(appearanceChanges(p, icon, color)).toEqual(sent));

  it("lists shared projects by name and filters by the search text", () => {
    const list = [project({ id: "z", name: "zeta" }), project({ id: "p", name: "Personal", is_personal: true }), project({ id: "a", name: "Alpha" })];
    expect(shownProjects(list, "").map((p) => p.id)).toEqual(["a", "z"]);
    expect(shownProjects(list, " ZET ").map((p) => p.id)).toEqual(["z"]);
    expect(shownProjects([list[1]], "")).toEqual([]);
  });
});
