// A scripted back end of kept transcriptions, projects and tags for list and page tests: answers
// the list, projects, tags, delete and move calls from small in-memory data, like the stand-in.
import type { OrganizationMember, TranscriptionRecord, TranscriptionType } from "../services/api/types";
import type { Project } from "../state/types";
import { json, type FakeShell, type HttpAnswer, type HttpRequest } from "./fakeShell";

export const REGION = "https://eu.example";

export function record(id: string, extra: Partial<TranscriptionRecord> = {}): TranscriptionRecord {
  return {
    id,
    name: `Recording ${id}`,
    organization_id: "o1",
    project_id: "p-personal",
    created_at: "2026-03-05T10:00:00Z",
    transcription_type: "transcription",
    async_transcription_status: "completed",
    recording_duration_ms: 65_000,
    transcription_string_start: `Opening words of ${id}`,
    tokens: [],
    speaker_names: {},
    parameters: {},
    tags: [],
    analysis_results: [],
    author: { email: "ana@example.com" },
    ...extra,
  };
}

export function project(id: string, extra: Partial<Project> = {}): Project {
  return { id, name: `Project ${id}`, description: null, display_icon: "folder", display_color: "#1881FF", is_personal: false, member_count: 1, transcription_count: 0, ...extra };
}

export interface FakeData {
  records: TranscriptionRecord[];
  projects: Project[];
  tags: { id: string; tag: string }[];
  /** Status of every DELETE of a transcription (204 when absent). */
  deleteStatus?: number;
  /** Status of every move (200 when absent). */
  moveStatus?: number;
  organization?: { is_personal: boolean; members: OrganizationMember[] };
}

function listAnswer(data: FakeData, url: URL): HttpAnswer {
  const q = url.searchParams;
  let items = data.records.filter((r) => r.organization_id === q.get("organization_id"));
  const type = q.get("transcription_type") as TranscriptionType | null;
  if (type) items = items.filter((r) => r.transcription_type === type);
  const projectId = q.get("project_id");
  if (projectId) items = items.filter((r) => r.project_id === projectId);
  const search = q.get("search");
  if (search) items = items.filter((r) => r.name.toLowerCase().includes(search.toLowerCase()));
  const tagIds = q.getAll("tag_ids");
  if (tagIds.length) items = items.filter((r) => r.tags.some((t) => tagIds.includes(t.id)));
  const offset = Number(q.get("offset") ?? 0);
  const limit = Number(q.get("limit") ?? 30);
  return json(200, { count: items.length, transcriptions: items.slice(offset, offset + limit) });
}

/** Installs the handler; requests stay readable in shell.requests. */
export function serveTranscriptions(shell: FakeShell, data: FakeData) {
  shell.http = (request: HttpRequest) => {
    const url = new URL(request.url);
    const path = url.pathname;
    if (path === "/api/v1/transcriptions/" && request.method === "GET") return listAnswer(data, url);
    if (path === "/api/v1/projects/" && request.method === "GET") return json(200, { projects: data.projects });
    if (path === "/api/v1/tags/" && request.method === "GET") return json(200, { tags: data.tags });
    if (path === "/api/v1/projects/" && request.method === "POST") return json(201, { project: project("new") });
    if (path.startsWith("/api/v1/organizations/")) return json(200, { organization: data.organization ?? { is_personal: false, members: [] } });
    const oneProject = /^\/api\/v1\/projects\/([^/]+)$/.exec(path);
    if (oneProject) {
      const found = data.projects.find((p) => p.id === oneProject[1]);
      if (!found) return json(404, { detail: "not found" });
      if (request.method === "GET") return json(200, { project: { ...found, members: found.members ?? [] } });
      if (request.method === "PUT") return json(200, { project: found });
    }
    const one = /^\/api\/v1\/transcriptions\/([^/]+)(\/move)?$/.exec(path);
    if (one && request.method === "DELETE") {
      const status = data.deleteStatus ?? 204;
      if (status < 300) data.records = data.records.filter((r) => r.id !== one[1]);
      return status === 204 ? { status } : json(status, { detail: "refused" });
    }
    if (one?.[2] && request.method === "POST") {
      const status = data.moveStatus ?? 200;
      if (status < 300) {
        const target = JSON.parse(request.body ?? "{}").project_id as string;
        data.records = data.records.map((r) => (r.id === one[1] ? { ...r, project_id: target } : r));
      }
      return json(status, {});
    }
    return json(404, { detail: "not scripted" });
  };
}

/** The query of the transcription-list requests made so far. */
export const listQueries = (shell: FakeShell) =>
  shell.requests.filter((r) => r.method === "GET" && new URL(r.url).pathname === "/api/v1/transcriptions/").map((r) => new URL(r.url).searchParams);
