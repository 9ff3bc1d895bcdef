import type { Membership } from "../../state/types";

export type UserType = "none" | "paid" | "businessCreator" | "businessViewer";

export function userType(membership?: Membership | null): UserType {
  if (!membership) return "none";
  if (membership.is_personal) return "paid";
  return membership.is_creator ? "businessCreator" : "businessViewer";
}
