// Shapes of the back end's user records that the shared state holds.

export interface Region {
  name: string;
  /** Origin of the region's back end. */
  api_host: string;
}

export interface Membership {
  organization_id: string;
  organization_name: string;
  is_creator: boolean;
  is_personal: boolean;
  region: Region;
}

export interface UserInfo {
  id: string;
  email: string;
  first_name: string | null;
  last_name: string | null;
  memberships: Membership[];
  settings?: { desktop_app_settings?: string };
}

export interface Project {
  id: string;
  name: string;
  description: string | null;
  display_icon: string;
  display_color: string;
  is_personal: boolean;
  member_count: number;
  transcription_count: number;
  /** In the single-project answer only. */
  members?: { user_id: string }[];
}
