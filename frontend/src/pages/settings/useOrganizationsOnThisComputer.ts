// The organizations whose settings files this user has on this computer: every membership, and
// the selected organization.
import { useMemo } from "react";
import { useAppSelector } from "../../app/hooks";

export function useOrganizationsOnThisComputer(): string[] {
  const memberships = useAppSelector((s) => s.user.info?.memberships);
  const selected = useAppSelector((s) => s.user.selectedOrganizationId);
  return useMemo(() => [...new Set([...(selected ? [selected] : []), ...(memberships ?? []).map((m) => m.organization_id)])], [memberships, selected]);
}
