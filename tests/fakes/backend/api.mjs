// The REST endpoints of the stand-in, one row per endpoint: which origin serves it, whether it
// needs a signed-in user, and what it answers. Handlers work on the in-memory data of
// fixtures.mjs and return { status, body } (see http.mjs).
import { randomUUID } from "node:crypto";
import { issueKey } from "../recognition/keys.mjs";
import { EXPORT_ROUTES } from "./export.mjs";
import { EXTRACTION_ROUTES } from "./extraction.mjs";
import { badRequest, json, noContent, notFound, ok } from "./http.mjs";
import { transcriptionJobRoutes } from "./transcriptionJobs.mjs";

/**
 * @typedef {{
 *   user: any, data: any, config: any, query: URLSearchParams, params: Record<string, string>,
 *   body: any, origins: Record<string, string>, jobs: import("./transcriptionJobs.mjs").TranscriptionJobs,
 * }} Ctx
 * @typedef {{ origin: "global" | "regional", method: string, path: string, auth?: boolean, handle: (ctx: Ctx) => any }} Route
 */

const now = () => new Date().toISOString();

/**
 * The stand-in's "formatting": deterministic, and showing what it was asked for, so a test can
 * tell which style and prompt reached the back end: "[style] text" or "[style: prompt] text".
 */
export function smartFormat(body) {
  const style = typeof body.style_text_type === "string" && body.style_text_type ? body.style_text_type : "plain";
  const prompt = typeof body.custom_prompt === "string" && body.custom_prompt.trim() ? `: ${body.custom_prompt.trim()}` : "";
  return `[${style}${prompt}] ${body.text.trim()}`;
}

/**
 * The formatting `make run` answers with, so what lands in the user's applications reads like a
 * plain style's result: single spaces, a capital first letter and a closing full stop when the
 * text ends without punctuation. No model runs here, so every style formats the same way.
 */
export function plainFormat(body) {
  const text = body.text.trim().replace(/\s+/g, " ");
  if (!text) return "";
  const capitalised = text[0].toLocaleUpperCase() + text.slice(1);
  return /[.!?…:;,)"'»]$/u.test(capitalised) ? capitalised : `${capitalised}.`;
}
const isMember = (user, orgId) => user.memberships.some((m) => m.organization_id === orgId);
const need = (body, key) => (body && typeof body === "object" && body[key] !== undefined ? null : badRequest(`${key} is required`));

export function membershipsOf(user, data, origins) {
  return user.memberships.map((m) => {
    const org = data.organizations.find((o) => o.id === m.organization_id) ?? { name: m.organization_id, region: "main" };
    const region = data.regions[org.region] ?? { origin: "regional" };
    return {
      organization_id: m.organization_id,
      organization_name: org.name,
      is_creator: m.is_creator,
      is_personal: m.is_personal,
      region: { name: org.region, api_host: origins[region.origin] },
    };
  });
}

function userInfo({ user, data, origins }) {
  return ok({
    id: user.id,
    email: user.email,
    first_name: user.first_name,
    last_name: user.last_name,
    memberships: membershipsOf(user, data, origins),
    settings: user.settings,
  });
}

function projectView(p, data, withMembers) {
  const view = {
    id: p.id,
    name: p.name,
    description: p.description,
    display_icon: p.display_icon,
    display_color: p.display_color,
    is_personal: p.is_personal,
    member_count: p.member_ids.length,
    transcription_count: data.transcriptions.filter((t) => t.project_id === p.id).length,
  };
  return withMembers ? { ...view, members: p.member_ids.map((user_id) => ({ user_id })) } : view;
}

function transcriptionView(t, data) {
  const author = data.users.find((u) => u.id === t.author_id);
  const text = (t.tokens ?? []).map((k) => k.text).join("");
  const { tag_ids: tagIds, author_id: _author, ...rest } = t;
  return {
    ...rest,
    transcription_string_start: text.slice(0, 200),
    tags: data.tags.filter((tag) => tagIds.includes(tag.id)),
    author: { email: author?.email ?? "" },
  };
}

// Finds a record the user may see: in one of the user's organizations.
function owned(list, id, user) {
  const item = list.find((x) => x.id === id);
  return item && isMember(user, item.organization_id) ? item : null;
}

function listTranscriptions({ user, data, query }) {
  const orgId = query.get("organization_id");
  if (!orgId || !isMember(user, orgId)) return json(403, { detail: "Not a member of this organization." });
  let items = data.transcriptions.filter((t) => t.organization_id === orgId);
  const by = (key, pick) => {
    const v = query.get(key);
    if (v !== null) items = items.filter((t) => pick(t, v));
  };
  by("project_id", (t, v) => t.project_id === v);
  by("transcription_type", (t, v) => t.transcription_type === v);
  by("search", (t, v) => t.name.toLowerCase().includes(v.toLowerCase()));
  by("created_after", (t, v) => t.created_at >= v);
  by("created_before", (t, v) => t.created_at <= v);
  const tagIds = query.getAll("tag_ids");
  if (tagIds.length) items = items.filter((t) => tagIds.some((id) => t.tag_ids.includes(id)));
  const authorIds = query.getAll("author_ids");
  if (authorIds.length) items = items.filter((t) => authorIds.includes(t.author_id));
  const order = query.get("order_by") ?? "-created_at";
  const field = order.replace(/^-/, "");
  items = [...items].sort((a, b) => String(a[field]).localeCompare(String(b[field])) * (order.startsWith("-") ? -1 : 1));
  const offset = Number(query.get("offset") ?? 0);
  const limit = Number(query.get("limit") ?? 30);
  return ok({ transcriptions: items.slice(offset, offset + limit).map((t) => transcriptionView(t, data)), count: items.length });
}

function withTranscription(handle) {
  return (ctx) => {
    const t = owned(ctx.data.transcriptions, ctx.params.id, ctx.user);
    return t ? handle(t, ctx) : notFound();
  };
}

function withProject(handle) {
  return (ctx) => {
    const p = owned(ctx.data.projects, ctx.params.id, ctx.user);
    return p ? handle(p, ctx) : notFound();
  };
}

/** Answered with an empty object: endpoints the desktop application declares but no screen uses. */
const declared = (origin, method, path) => ({ origin, method, path, auth: true, handle: () => ok({}) });

/** @type {Route[]} */
export const ROUTES = [
  // ---- global origin
  { origin: "global", method: "GET", path: "/api/v1/user/info", auth: true, handle: userInfo },
  {
    origin: "global",
    method: "POST",
    path: "/api/v1/user/settings/desktop",
    auth: true,
    handle: ({ user, body }) => {
      if (typeof body?.desktop_app_settings !== "string") return badRequest("desktop_app_settings must be a JSON text");
      user.settings = { ...user.settings, desktop_app_settings: body.desktop_app_settings };
      return ok({});
    },
  },
  { origin: "global", method: "GET", path: "/api/v1/user/settings/notification-preferences", auth: true, handle: ({ user }) => ok(user.notification_preferences) },
  {
    origin: "global",
    method: "PUT",
    path: "/api/v1/user/settings/notification-preferences",
    auth: true,
    handle: ({ user, body }) => {
      for (const key of ["activity", "marketing"]) {
        if (body?.[key] !== undefined) {
          if (typeof body[key] !== "boolean") return badRequest(`${key} must be a boolean`);
          user.notification_preferences[key] = body[key];
        }
      }
      return ok(user.notification_preferences);
    },
  },
  {
    origin: "global",
    method: "GET",
    path: "/api/v1/organizations/:id",
    auth: true,
    handle: ({ user, data, params }) => {
      const org = data.organizations.find((o) => o.id === params.id);
      if (!org || !isMember(user, org.id)) return notFound();
      const members = data.users
        .map((u) => ({ u, m: u.memberships.find((m) => m.organization_id === org.id) }))
        .filter(({ m }) => m)
        .map(({ u, m }) => ({ user_id: u.id, user_email: u.email, user_first_name: u.first_name, user_last_name: u.last_name, is_admin: Boolean(m.is_admin) }));
      const mine = user.memberships.find((m) => m.organization_id === org.id);
      return ok({ organization: { id: org.id, name: org.name, is_personal: Boolean(mine?.is_personal), members } });
    },
  },
  {
    origin: "global",
    method: "GET",
    path: "/api/v1/projects/",
    auth: true,
    handle: ({ user, data, query }) => {
      const orgId = query.get("organization_id");
      if (!orgId || !isMember(user, orgId)) return json(403, { detail: "Not a member of this organization." });
      return ok({ projects: data.projects.filter((p) => p.organization_id === orgId).map((p) => projectView(p, data, false)) });
    },
  },
  {
    origin: "global",
    method: "POST",
    path: "/api/v1/projects/",
    auth: true,
    handle: ({ user, data, body }) => {
      const missing = need(body, "organization_id") ?? need(body, "name");
      if (missing) return missing;
      if (!isMember(user, body.organization_id)) return json(403, { detail: "Not a member of this organization." });
      const project = {
        id: randomUUID(),
        organization_id: body.organization_id,
        name: String(body.name),
        description: body.description ?? null,
        display_icon: body.display_icon ?? "folder",
        display_color: body.display_color ?? "blue",
        is_personal: false,
        member_ids: [user.id, ...(Array.isArray(body.user_ids) ? body.user_ids : [])],
      };
      data.projects.push(project);
      return json(201, { project: projectView(project, data, true) });
    },
  },
  { origin: "global", method: "GET", path: "/api/v1/projects/:id", auth: true, handle: withProject((p, { data }) => ok({ project: projectView(p, data, true) })) },
  {
    origin: "global",
    method: "PUT",
    path: "/api/v1/projects/:id",
    auth: true,
    handle: withProject((p, { data, body }) => {
      for (const key of ["name", "description", "display_icon", "display_color"]) if (body?.[key] !== undefined) p[key] = body[key];
      if (Array.isArray(body?.user_ids)) p.member_ids = body.user_ids;
      return ok({ project: projectView(p, data, true) });
    }),
  },
  {
    origin: "global",
    method: "DELETE",
    path: "/api/v1/projects/:id",
    auth: true,
    handle: withProject((p, { data }) => {
      data.projects.splice(data.projects.indexOf(p), 1);
      return noContent();
    }),
  },
  {
    origin: "global",
    method: "GET",
    path: "/api/v1/tags/",
    auth: true,
    handle: ({ user, data, query }) => {
      const orgId = query.get("organization_id");
      if (!orgId || !isMember(user, orgId)) return json(403, { detail: "Not a member of this organization." });
      return ok({ tags: data.tags.filter((t) => t.organization_id === orgId) });
    },
  },
  {
    origin: "global",
    method: "POST",
    path: "/api/v1/tags/",
    auth: true,
    handle: ({ user, data, body }) => {
      const missing = need(body, "organization_id") ?? need(body, "tags");
      if (missing) return missing;
      if (!isMember(user, body.organization_id) || !Array.isArray(body.tags)) return badRequest("invalid tags");
      const kept = body.tags.map((t) => {
        const existing = t.id ? data.tags.find((x) => x.id === t.id && x.organization_id === body.organization_id) : null;
        return existing
          ? { ...existing, tag: String(t.tag) }
          : { id: randomUUID(), tag: String(t.tag), organization_id: body.organization_id, created_at: now(), default: false };
      });
      data.tags = [...data.tags.filter((t) => t.organization_id !== body.organization_id), ...kept];
      return ok({ tags: kept });
    },
  },
  declared("global", "POST", "/api/v1/user/finish-onboarding"),
  { origin: "global", method: "POST", path: "/api/v1/user/is-file-migration-needed", auth: true, handle: () => ok({ is_needed: false }) },
  declared("global", "POST", "/api/v1/user/file-migration-finished"),
  declared("global", "POST", "/api/v1/user/settings"),
  { origin: "global", method: "DELETE", path: "/api/v1/user/delete-account", auth: true, handle: () => noContent() },

  // ---- regional origin
  {
    origin: "regional",
    method: "GET",
    path: "/api/v1/stt/temporary-api-key",
    auth: true,
    handle: ({ user, query, config }) => {
      const orgId = query.get("organization_id");
      if (!orgId || !isMember(user, orgId)) return json(403, { detail: "Not a member of this organization." });
      // Signed, short-lived and single-use: the recognition stand-in checks it (keys.mjs).
      return ok({ api_key: issueKey({ organizationId: orgId }), model: "stt-rt-preview", websocket_url: config.recognitionUrl });
    },
  },
  {
    origin: "regional",
    method: "POST",
    path: "/api/v1/stt/log-usage",
    auth: true,
    handle: ({ body }) => need(body, "usage_type") ?? need(body, "duration_ms") ?? ok({}),
  },
  {
    origin: "regional",
    method: "POST",
    path: "/api/v1/transcriptions/",
    auth: true,
    handle: ({ user, data, body }) => {
      const missing = need(body, "organization_id") ?? need(body, "name") ?? need(body, "transcription_type");
      if (missing) return missing;
      if (!isMember(user, body.organization_id)) return json(403, { detail: "Not a member of this organization." });
      const personal = data.projects.find((p) => p.organization_id === body.organization_id && p.is_personal);
      const t = {
        id: randomUUID(),
        name: String(body.name),
        organization_id: body.organization_id,
        project_id: body.project_id ?? personal?.id ?? null,
        author_id: user.id,
        created_at: now(),
        transcription_type: body.transcription_type,
        async_transcription_status: "not_started",
        recording_duration_ms: body.duration_ms ?? 0,
        tokens: Array.isArray(body.tokens) ? body.tokens : [],
        speaker_names: {},
        parameters: body.parameters ?? {},
        tag_ids: [],
        analysis_results: [],
      };
      data.transcriptions.push(t);
      return json(201, { transcription: transcriptionView(t, data) });
    },
  },
  { origin: "regional", method: "GET", path: "/api/v1/transcriptions/", auth: true, handle: listTranscriptions },
  { origin: "regional", method: "GET", path: "/api/v1/transcriptions/sync", auth: true, handle: (ctx) => ok({ transcriptions: listTranscriptions(ctx).body.transcriptions ?? [] }) },
  {
    origin: "regional",
    method: "DELETE",
    path: "/api/v1/transcriptions/delete-all",
    auth: true,
    handle: ({ user, data }) => {
      data.transcriptions = data.transcriptions.filter((t) => t.author_id !== user.id);
      return noContent();
    },
  },
  { origin: "regional", method: "GET", path: "/api/v1/transcriptions/:id", auth: true, handle: withTranscription((t, { data }) => ok({ transcription: transcriptionView(t, data) })) },
  {
    origin: "regional",
    method: "DELETE",
    path: "/api/v1/transcriptions/:id",
    auth: true,
    handle: withTranscription((t, { data }) => {
      data.transcriptions.splice(data.transcriptions.indexOf(t), 1);
      return noContent();
    }),
  },
  {
    origin: "regional",
    method: "POST",
    path: "/api/v1/transcriptions/:id/rename",
    auth: true,
    handle: withTranscription((t, { body }) => {
      if (typeof body?.name !== "string" || body.name.trim() === "") return badRequest("name is required");
      t.name = body.name;
      return ok({});
    }),
  },
  {
    origin: "regional",
    method: "POST",
    path: "/api/v1/transcriptions/:id/tags",
    auth: true,
    handle: withTranscription((t, { body }) => {
      if (!Array.isArray(body?.tag_ids)) return badRequest("tag_ids must be a list");
      t.tag_ids = body.tag_ids;
      return ok({});
    }),
  },
  {
    origin: "regional",
    method: "POST",
    path: "/api/v1/transcriptions/:id/share",
    auth: true,
    handle: withTranscription((t, { origins }) => ok({ share_url: `${origins.global}/share/${t.id}` })),
  },
  {
    origin: "regional",
    method: "POST",
    path: "/api/v1/transcriptions/:id/name-speakers",
    auth: true,
    handle: withTranscription((t, { body }) => {
      if (!body?.speaker_names || typeof body.speaker_names !== "object") return badRequest("speaker_names is required");
      t.speaker_names = { ...t.speaker_names, ...body.speaker_names };
      return ok({});
    }),
  },
  ...transcriptionJobRoutes(withTranscription),
  {
    origin: "regional",
    method: "POST",
    path: "/api/v1/transcriptions/:id/move",
    auth: true,
    handle: withTranscription((t, { body, data, user }) => {
      const target = owned(data.projects, body?.project_id, user);
      if (!target) return badRequest("unknown project");
      t.project_id = target.id;
      return ok({});
    }),
  },
  {
    origin: "regional",
    method: "POST",
    path: "/api/v1/llm/smart-format",
    auth: true,
    handle: ({ body, config }) =>
      typeof body?.text === "string"
        ? ok({ formatted_text: config.formatting === "plain" ? plainFormat(body) : smartFormat(body) })
        : badRequest("text is required"),
  },
  {
    origin: "regional",
    method: "POST",
    path: "/api/v1/llm/extract-context/text",
    auth: true,
    handle: ({ body }) => {
      if (typeof body?.text !== "string") return badRequest("text is required");
      // Capitalised words stand in for the terms a language model would pick out.
      const terms = [...new Set(body.text.match(/\b[A-Z][\w-]+/g) ?? [])];
      return ok({ terms, general: [] });
    },
  },
  ...EXPORT_ROUTES,
  declared("regional", "POST", "/api/v1/transcriptions/:id/share-analysis/:analysisId"),
  declared("regional", "POST", "/api/v1/transcriptions/:id/async-transcription"),
  declared("regional", "POST", "/api/v1/transcriptions/:id/redo-async-transcription"),
  declared("regional", "POST", "/api/v1/transcriptions/:id/async-file-corrupted"),
  { origin: "regional", method: "GET", path: "/api/v1/transcriptions/:id/comments", auth: true, handle: () => ok({ comments: [] }) },
  declared("regional", "POST", "/api/v1/transcriptions/:id/comments"),
  declared("regional", "PUT", "/api/v1/transcriptions/:id/comments/:commentId"),
  declared("regional", "DELETE", "/api/v1/transcriptions/:id/comments/:commentId"),
  declared("regional", "POST", "/api/v1/transcriptions/:id/comments/:commentId/reaction"),
  declared("regional", "DELETE", "/api/v1/transcriptions/:id/comments/:commentId/reaction"),
  declared("regional", "POST", "/api/v1/llm/suggest-transcription-name"),
  declared("regional", "POST", "/api/v1/llm/analyze-transcription/chat/completions"),
  declared("regional", "POST", "/api/v1/llm/style-text"),
  ...EXTRACTION_ROUTES,
  { origin: "regional", method: "POST", path: "/api/v1/webhook/transcription-finished/:versionId", auth: false, handle: () => ok({}) },
  { origin: "regional", method: "POST", path: "/api/v1/webhook/transcription-finished/:versionId/:chunkIndex", auth: false, handle: () => ok({}) },
  { origin: "regional", method: "GET", path: "/api/v1/public/share/transcriptions/:versionId", auth: false, handle: () => ok({}) },
  { origin: "regional", method: "GET", path: "/api/v1/public/share/analyses/:analysisId", auth: false, handle: () => ok({}) },
];
