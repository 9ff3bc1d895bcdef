// Projects and search rules of the stand-in shared by several endpoints.

/** The personal project of a user in an organization (every member has one). */
export function personalProjectOf(data, organizationId, userId) {
  return data.projects.find((p) => p.organization_id === organizationId && p.is_personal && p.member_ids.includes(userId)) ?? null;
}

/**
 * Deletes a shared project; its transcriptions go back to their authors' personal projects, so
 * no record is left pointing at a project that no longer exists.
 */
export function deleteProject(data, project) {
  data.projects.splice(data.projects.indexOf(project), 1);
  for (const t of data.transcriptions) {
    if (t.project_id !== project.id) continue;
    t.project_id = personalProjectOf(data, t.organization_id, t.author_id)?.id ?? null;
  }
}

/** Whether a transcription matches a search text: its name or its transcript, without regard to case. */
export function matchesSearch(t, text) {
  const needle = text.trim().toLowerCase();
  if (!needle) return true;
  const transcript = (t.tokens ?? []).map((k) => k.text).join("");
  return t.name.toLowerCase().includes(needle) || transcript.toLowerCase().includes(needle);
}
