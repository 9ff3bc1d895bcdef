// The stand-in's starting data: one user with a personal organization and a shared one in
// another region, personal and shared projects, two tags and a transcription. Tests replace it
// through the admin interface (PUT /__admin/data) with data of their own in the same shape.
//
// Regions name the origin that serves them: "global" or "regional" (the two ports); the
// memberships' region.api_host is filled in with that origin's address when answered.

export function defaultData() {
  return {
    regions: {
      main: { origin: "regional" },
      eu: { origin: "regional" },
    },
    users: [
      {
        id: "u1",
        email: "ana@example.com",
        first_name: "Ana",
        last_name: "Lima",
        settings: {},
        notification_preferences: { activity: true, marketing: false },
        memberships: [
          { organization_id: "org-personal", is_creator: true, is_personal: true, is_admin: true },
          { organization_id: "org-team", is_creator: false, is_personal: false, is_admin: false },
        ],
      },
      {
        id: "u2",
        email: "bo@example.com",
        first_name: "Bo",
        last_name: null,
        settings: {},
        notification_preferences: { activity: false, marketing: false },
        memberships: [{ organization_id: "org-team", is_creator: true, is_personal: false, is_admin: true }],
      },
    ],
    organizations: [
      { id: "org-personal", name: "Personal", region: "main" },
      { id: "org-team", name: "Team", region: "eu" },
    ],
    projects: [
      // Every member has a personal project in each organization; shared projects have members.
      { id: "p-personal", organization_id: "org-personal", name: "Personal", description: null, display_icon: "folder", display_color: "#1881FF", is_personal: true, member_ids: ["u1"] },
      {
        id: "p-research",
        organization_id: "org-personal",
        name: "Research",
        description: "Interviews and notes for the spring study.",
        display_icon: "microscope",
        display_color: "#7950F2",
        is_personal: false,
        member_ids: ["u1"],
      },
      { id: "p-team-u1", organization_id: "org-team", name: "Personal", description: null, display_icon: "folder", display_color: "#1881FF", is_personal: true, member_ids: ["u1"] },
      { id: "p-team-u2", organization_id: "org-team", name: "Personal", description: null, display_icon: "folder", display_color: "#1881FF", is_personal: true, member_ids: ["u2"] },
      {
        id: "p-launch",
        organization_id: "org-team",
        name: "Launch",
        description: null,
        display_icon: "rocket",
        display_color: "#FF5100",
        is_personal: false,
        member_ids: ["u1", "u2"],
      },
    ],
    tags: [
      { id: "t1", tag: "meeting", organization_id: "org-personal", created_at: "2026-01-05T09:00:00Z", default: true },
      { id: "t2", tag: "idea", organization_id: "org-personal", created_at: "2026-01-06T09:00:00Z", default: false },
    ],
    transcriptions: [
      {
        id: "tr1",
        name: "Weekly sync",
        organization_id: "org-personal",
        project_id: "p-personal",
        author_id: "u1",
        created_at: "2026-01-07T10:00:00Z",
        transcription_type: "transcription",
        async_transcription_status: "completed",
        recording_duration_ms: 65000,
        tokens: [{ text: "Hello team.", start_ms: 0, end_ms: 900, is_final: true, speaker: "1", language: "en" }],
        speaker_names: {},
        parameters: { model: "stt-rt", language_hints: ["en"] },
        tag_ids: ["t1"],
        analysis_results: [],
      },
    ],
  };
}

/** Behaviour settings; every one can be changed at run time (PATCH /__admin/config). */
export function defaultConfig() {
  return {
    clientId: "MobileApp",
    /** The user the authorize page signs in without asking (there is no password form). */
    authorizeAs: "u1",
    /** When set, the authorize page redirects with this OAuth error instead of a code. */
    authorizeError: null,
    codeLifetimeSeconds: 120,
    tokenLifetimeSeconds: 3600,
    /** Whether the token answer carries expires_in at all. */
    sendExpiresIn: true,
    /** Whether a refresh hands out a new refresh token (and retires the old one). */
    rotateRefreshTokens: true,
    /** Requests on the origin that does not serve an endpoint answer 404. */
    strictOrigins: true,
    recognitionUrl: "ws://127.0.0.1:47803",
    /**
     * "tagged": the formatting echoes the style and prompt it was asked for ("[plain] text"), for
     * tests; "plain": it answers as a plain style would, for a person trying the program.
     */
    formatting: "tagged",
  };
}
