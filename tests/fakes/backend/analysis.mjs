// The language-model analyses of a kept transcription: a chat-completions endpoint that streams
// server-sent events of a deterministic text and, when the stream ran to its end, stores the
// result in the record's analysis_results (replacing an earlier one of the same kind).
//
// Behaviour settings (PATCH /__admin/config): analysisChunkDelayMs, the pause between chunks;
// analysisDropAfterChunks, a number of chunks after which the connection is cut (nothing stored).
// An error status comes from the usual knob: POST /__admin/knobs {match: {path: ANALYSIS_PATH}, answer: {status}}.
import { randomUUID } from "node:crypto";
import { badRequest, json, notFound } from "./http.mjs";

export const ANALYSIS_PATH = "/api/v1/llm/analyze-transcription/chat/completions";

const ACTIONS = {
  summarize: "Summary",
  extract_key_points: "Key points",
  to_do_list: "To-do list",
  named_entities: "Named entities",
  summary_per_speaker: "Speaker summary",
  speaker_quotation: "Speaker quotes",
  custom: "Custom analysis",
};

/** The text an analysis produces: it shows what was asked, so a test can tell. */
export function analysisText(record, metadata) {
  const transcript = (record.tokens ?? []).map((t) => t.text).join("").trim();
  const lines = [`## ${ACTIONS[metadata.action]} of ${record.name}`, ""];
  if (metadata.custom_prompt) lines.push(`Instruction: ${metadata.custom_prompt}`, "");
  if (metadata.target_language) lines.push(`Language: ${metadata.target_language}`, "");
  lines.push(`- ${transcript || "The recording holds no speech."}`);
  return lines.join("\n");
}

/** The text cut into the small pieces a model streams. */
export function chunksOf(text, size = 12) {
  const parts = [];
  for (let i = 0; i < text.length; i += size) parts.push(text.slice(i, i + size));
  return parts;
}

const event = (id, delta, finishReason = null) =>
  `data: ${JSON.stringify({ id, object: "chat.completion.chunk", created: Math.floor(Date.now() / 1000), model: "stand-in", choices: [{ index: 0, delta, finish_reason: finishReason }] })}\n\n`;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function analyze({ user, data, body, config }) {
  const metadata = body?.metadata;
  if (!metadata || typeof metadata !== "object") return badRequest("metadata is required");
  if (!body.stream) return badRequest("only streamed completions are served");
  if (!(metadata.action in ACTIONS)) return badRequest("unknown action");
  if (metadata.action === "custom" && !(typeof metadata.custom_prompt === "string" && metadata.custom_prompt.trim())) return badRequest("custom_prompt is required");
  const record = data.transcriptions.find((t) => t.id === metadata.transcription_id);
  if (!record || !user.memberships.some((m) => m.organization_id === record.organization_id)) return notFound();
  if (metadata.organization_id !== record.organization_id) return json(403, { detail: "Transcription is not in this organization." });

  const text = analysisText(record, metadata);
  const id = `chatcmpl-${randomUUID()}`;
  const delay = config.analysisChunkDelayMs ?? 20;
  const dropAfter = config.analysisDropAfterChunks ?? null;
  return {
    status: 200,
    headers: { "content-type": "text/event-stream", "cache-control": "no-cache" },
    stream: async (res) => {
      const parts = chunksOf(text);
      res.write(event(id, { role: "assistant", content: "" }));
      for (const [index, part] of parts.entries()) {
        if (dropAfter !== null && index >= dropAfter) {
          res.socket?.destroy();
          return;
        }
        await sleep(delay);
        if (res.destroyed) return;
        res.write(event(id, { content: part }));
      }
      res.write(event(id, {}, "stop"));
      res.end("data: [DONE]\n\n");
      // Stored once the whole text went out, as the real service does after the stream.
      record.analysis_results = [
        ...(record.analysis_results ?? []).filter((a) => a.action_type !== metadata.action),
        { id: randomUUID(), transcription_version_id: `v-${record.id}`, action_type: metadata.action, result: text, created_at: new Date().toISOString() },
      ];
    },
  };
}

export const ANALYSIS_ROUTES = [{ origin: "regional", method: "POST", path: ANALYSIS_PATH, auth: true, handle: analyze }];
