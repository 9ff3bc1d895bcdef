// Which project a new recording is saved to, as the "Saving to" pill shows and lists it. The
// personal project is the organization's default and shows as "None".
import type { Project } from "../../state/types";

export interface ProjectChoices {
  /** The project the pill shows; null when there is neither a match nor a personal project. */
  shown: Project | null;
  /** Whether the shown project is the personal one (or none at all): the pill reads "None". */
  shownIsNone: boolean;
  personal: Project | null;
  /** Every project but the personal one, by name in locale order. */
  others: Project[];
  /** Whether "None" counts as chosen. */
  noneSelected: boolean;
}

export function projectChoices(projects: readonly Project[] | undefined, selectedProjectId: string | null): ProjectChoices {
  const list = projects ?? [];
  const personal = list.find((p) => p.is_personal) ?? null;
  const others = list.filter((p) => !p.is_personal).sort((a, b) => a.name.localeCompare(b.name));
  const selected = selectedProjectId ? (list.find((p) => p.id === selectedProjectId) ?? null) : null;
  const shown = selected ?? personal;
  return {
    shown,
    shownIsNone: !shown || shown.is_personal,
    personal,
    others,
    noneSelected: !selectedProjectId || selectedProjectId === personal?.id,
  };
}

/**
 * Whether the chosen project must be dropped: the organization's list has loaded and does not hold
 * it (another organization was selected, or it was deleted). Saving would otherwise send a project
 * the pill does not show.
 */
export function chosenProjectGone(projects: readonly Project[] | undefined, selectedProjectId: string | null): boolean {
  return projects !== undefined && selectedProjectId !== null && !projects.some((p) => p.id === selectedProjectId);
}
