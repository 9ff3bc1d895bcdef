// Rules of the project dialogs: names, colours, what changed, who can see a project.
import type { OrganizationMember } from "../../services/api/types";
import { DEFAULT_PROJECT_COLOR, DEFAULT_PROJECT_ICON, isProjectColor } from "../../components/projects/projectAppearance";
import type { Project } from "../../state/types";

export const NAME_MAX = 255;
export const DESCRIPTION_MAX = 1024;

export interface ProjectFormValues {
  name: string;
  description: string;
  displayIcon: string;
  displayColor: string;
}

export const EMPTY_PROJECT_FORM: ProjectFormValues = { name: "", description: "", displayIcon: DEFAULT_PROJECT_ICON, displayColor: DEFAULT_PROJECT_COLOR };

/** The form of a project as stored (defaults for what is missing). */
export function formOfProject(project: Project): ProjectFormValues {
  return {
    name: project.name,
    description: project.description ?? "",
    displayIcon: project.display_icon || DEFAULT_PROJECT_ICON,
    displayColor: project.display_color || DEFAULT_PROJECT_COLOR,
  };
}

/** The field errors; a name of only blanks counts as no name. */
export function projectFormErrors(values: ProjectFormValues): Partial<Record<keyof ProjectFormValues, string>> {
  const errors: Partial<Record<keyof ProjectFormValues, string>> = {};
  if (!values.name.trim()) errors.name = "Project name is required";
  else if (values.name.length > NAME_MAX) errors.name = `At most ${NAME_MAX} characters`;
  if (values.description.length > DESCRIPTION_MAX) errors.description = `At most ${DESCRIPTION_MAX} characters`;
  if (!isProjectColor(values.displayColor)) errors.displayColor = "Enter a colour such as #1881FF";
  return errors;
}

export const sameForm = (a: ProjectFormValues, b: ProjectFormValues) =>
  a.name === b.name && a.description === b.description && a.displayIcon === b.displayIcon && a.displayColor.toLowerCase() === b.displayColor.toLowerCase();

/** The fields the icon dialog sends: only what differs from the project's (or default) look. */
export function appearanceChanges(project: Project, icon: string, color: string): { display_icon?: string; display_color?: string } {
  const stored = formOfProject(project);
  return {
    ...(icon !== stored.displayIcon ? { display_icon: icon } : {}),
    ...(color.toLowerCase() !== stored.displayColor.toLowerCase() ? { display_color: color } : {}),
  };
}

/** "Ana Lima" when both names are there, otherwise the e-mail. */
export function memberLabel(member: OrganizationMember): string {
  const first = member.user_first_name?.trim() ?? "";
  const last = member.user_last_name?.trim() ?? "";
  return first && last ? `${first} ${last}` : member.user_email;
}

export function memberMatches(member: OrganizationMember, search: string): boolean {
  const needle = search.trim().toLowerCase();
  if (!needle) return true;
  return [member.user_email, member.user_first_name, member.user_last_name].some((v) => (v ?? "").toLowerCase().includes(needle));
}

/** Members whose access cannot be taken away here: admins see every project, and the user keeps their own. */
export const isFixedMember = (member: OrganizationMember, userId: string | null) => member.is_admin || member.user_id === userId;

/** "All members" on: everyone; off: only the fixed members. */
export function allMembersSelection(members: readonly OrganizationMember[], checked: boolean, userId: string | null): string[] {
  return members.filter((m) => checked || isFixedMember(m, userId)).map((m) => m.user_id);
}

/** A toggle of one member; fixed members stay as they are. */
export function toggleMember(selection: readonly string[], member: OrganizationMember, userId: string | null): string[] {
  if (isFixedMember(member, userId)) return [...selection];
  return selection.includes(member.user_id) ? selection.filter((id) => id !== member.user_id) : [...selection, member.user_id];
}

export const allSelected = (members: readonly OrganizationMember[], selection: readonly string[]) => members.length > 0 && members.every((m) => selection.includes(m.user_id));

export const sameSet = (a: readonly string[], b: readonly string[]) => new Set(a).size === new Set(b).size && a.every((id) => b.includes(id));

/** The shared projects sorted by name, those whose name holds the search text when one is given. */
export function shownProjects(projects: readonly Project[], search: string, locale?: string): Project[] {
  const needle = search.trim().toLowerCase();
  return projects
    .filter((p) => !p.is_personal && (!needle || p.name.toLowerCase().includes(needle)))
    .sort((a, b) => a.name.localeCompare(b.name, locale));
}
