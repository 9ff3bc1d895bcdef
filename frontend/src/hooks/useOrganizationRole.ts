// The signed-in user's role in the selected organization.
import { useAppSelector } from "../app/hooks";
import type { Membership } from "../state/types";

export function organizationRole(membership: Membership | undefined): { isViewer: boolean; isCreator: boolean } {
  if (!membership || membership.is_personal) return { isViewer: false, isCreator: false };
  return { isViewer: !membership.is_creator, isCreator: membership.is_creator };
}

export function useSelectedMembership(): Membership | undefined {
  return useAppSelector((s) => s.user.info?.memberships.find((m) => m.organization_id === s.user.selectedOrganizationId));
}

export function useOrganizationRole(): { isViewer: boolean; isCreator: boolean } {
  return organizationRole(useSelectedMembership());
}
