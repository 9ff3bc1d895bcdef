// Endpoints in the data region of the selected organization: speech keys, usage, transcriptions
// and the language-model calls.
import { globalApi, regionalApi as baseRegionalApi } from "../../state/api";
import type { QueryValue } from "./queryString";
import type { SttConfigRecord, SttToken, TemporarySttKey, TranscriptionRecord, TranscriptionType } from "./types";

export interface LogUsageArgs {
  usage_type: TranscriptionType;
  duration_ms: number;
  session_id: string;
  organization_id: string;
}

export interface SaveTranscriptionArgs {
  organization_id: string;
  project_id?: string;
  name: string;
  tokens: SttToken[];
  parameters: SttConfigRecord;
  transcription_started_at: string;
  transcription_finished_at: string;
  transcription_type: TranscriptionType;
  duration_ms: number | null;
  session_id: string | null;
}

/**
 * The record frozen as it is, one level deep. The store freezes every answer it keeps, walking all
 * of it, and stops at what is frozen already. The engine freezes an object of named fields at
 * once, but an array by defining each of its elements again (and tells a frozen array by listing
 * them): for a transcript of hours (tens of thousands of tokens), freezing the token list, or the
 * store's walk freezing it and every token, held the page for tens to hundreds of milliseconds in
 * the frame that brought the transcript. What the record holds cannot change outside a store
 * update either way; edits go through the store, which copies what they change.
 */
export function withFrozenRecord(record: TranscriptionRecord): TranscriptionRecord {
  return Object.freeze(record);
}

/** Absent values are not sent. */
export interface ListTranscriptionsArgs {
  offset?: number;
  limit?: number;
  project_id?: string;
  organization_id?: string;
  search?: string;
  order_by?: string;
  transcription_type?: TranscriptionType;
  tag_ids?: string[];
  author_ids?: string[];
  created_after?: string;
  created_before?: string;
}

export interface SmartFormatArgs {
  organization_id: string;
  text: string;
  style_text_type: string;
  duration_ms: number;
  custom_prompt: string;
  languages: string[];
  platform: string;
  target_app: string;
}

export interface ExtractedContext {
  terms: string[];
  general: { key: string; value: string }[];
}

const path = (id: string, suffix = "") => `/api/v1/transcriptions/${encodeURIComponent(id)}${suffix}`;
// Lists are refetched only after a change succeeded.
const invalidatesOnSuccess = (_result: unknown, error: unknown) => (error ? [] : (["Transcriptions"] as const));

// A record added, deleted or moved changes the counts of the projects (on the global origin, a
// cache of its own): their list is asked again once the change succeeded.
async function refetchProjectsOnSuccess(_args: unknown, { dispatch, queryFulfilled }: { dispatch: (action: unknown) => unknown; queryFulfilled: Promise<unknown> }) {
  try {
    await queryFulfilled;
  } catch {
    return;
  }
  dispatch(globalApi.util.invalidateTags(["Projects"]));
}

export const regionalApi = baseRegionalApi.injectEndpoints({
  endpoints: (build) => ({
    getTemporarySttApiKey: build.query<TemporarySttKey, { organization_id: string }>({
      query: (params) => ({ url: "/api/v1/stt/temporary-api-key", params }),
      // A key is for one session only: never answered from the cache.
      forceRefetch: () => true,
    }),
    logUsage: build.mutation<unknown, LogUsageArgs>({
      query: (body) => ({ url: "/api/v1/stt/log-usage", method: "POST", body }),
    }),
    saveTranscription: build.mutation<{ transcription: TranscriptionRecord }, SaveTranscriptionArgs>({
      query: ({ project_id, ...rest }) => ({ url: "/api/v1/transcriptions/", method: "POST", body: project_id ? { ...rest, project_id } : rest }),
      invalidatesTags: invalidatesOnSuccess,
      onQueryStarted: refetchProjectsOnSuccess,
    }),
    listTranscriptions: build.query<{ transcriptions: TranscriptionRecord[]; count: number }, ListTranscriptionsArgs>({
      query: (params) => ({ url: "/api/v1/transcriptions/", params: params as Record<string, QueryValue> }),
      providesTags: ["Transcriptions"],
      keepUnusedDataFor: 60,
    }),
    getTranscription: build.query<{ transcription: TranscriptionRecord }, string>({
      query: (id) => ({ url: path(id) }),
      transformResponse: (answer: { transcription: TranscriptionRecord }) => ({ transcription: withFrozenRecord(answer.transcription) }),
      // Its own tag, apart from the lists': a finished server-side transcription refreshes it.
      providesTags: (_result, _error, id) => [{ type: "Transcription", id }],
    }),
    deleteTranscription: build.mutation<unknown, string>({
      query: (id) => ({ url: path(id), method: "DELETE" }),
      invalidatesTags: invalidatesOnSuccess,
      onQueryStarted: refetchProjectsOnSuccess,
    }),
    renameTranscription: build.mutation<unknown, { id: string; name: string }>({
      query: ({ id, name }) => ({ url: path(id, "/rename"), method: "POST", body: { name } }),
      invalidatesTags: invalidatesOnSuccess,
    }),
    editTranscriptionTags: build.mutation<unknown, { id: string; tag_ids: string[] }>({
      query: ({ id, tag_ids }) => ({ url: path(id, "/tags"), method: "POST", body: { tag_ids } }),
    }),
    shareTranscription: build.mutation<{ share_url: string }, string>({
      query: (id) => ({ url: path(id, "/share"), method: "POST" }),
    }),
    nameSpeakers: build.mutation<unknown, { id: string; speaker_names: Record<string, string | null> }>({
      query: ({ id, speaker_names }) => ({ url: path(id, "/name-speakers"), method: "POST", body: { speaker_names } }),
    }),
    /** Success means finished; an error with status 408 means not yet (ask again after 5000 ms). */
    waitForAsyncTranscriptionCompleted: build.mutation<unknown, string>({
      // A long poll: 408 means "not yet" and is asked again, not an error.
      query: (id) => ({ url: path(id, "/wait-for-async-transcription"), method: "POST", expectedErrorStatuses: [408] }),
      // Finished: the record (wherever it is shown) and the lists read it again.
      invalidatesTags: (_result, error, id) => (error ? [] : ["Transcriptions", { type: "Transcription", id }]),
    }),
    moveTranscription: build.mutation<unknown, { id: string; project_id: string }>({
      query: ({ id, project_id }) => ({ url: path(id, "/move"), method: "POST", body: { project_id } }),
      invalidatesTags: invalidatesOnSuccess,
      onQueryStarted: refetchProjectsOnSuccess,
    }),
    smartFormat: build.mutation<{ formatted_text: string }, SmartFormatArgs>({
      query: (body) => ({ url: "/api/v1/llm/smart-format", method: "POST", body }),
    }),
    extractContextFromText: build.mutation<ExtractedContext, { organization_id: string; text: string }>({
      query: (body) => ({ url: "/api/v1/llm/extract-context/text", method: "POST", body }),
    }),
  }),
});

export const {
  useGetTemporarySttApiKeyQuery,
  useLazyGetTemporarySttApiKeyQuery,
  useLogUsageMutation,
  useSaveTranscriptionMutation,
  useListTranscriptionsQuery,
  useGetTranscriptionQuery,
  useDeleteTranscriptionMutation,
  useRenameTranscriptionMutation,
  useEditTranscriptionTagsMutation,
  useShareTranscriptionMutation,
  useNameSpeakersMutation,
  useWaitForAsyncTranscriptionCompletedMutation,
  useMoveTranscriptionMutation,
  useSmartFormatMutation,
  useExtractContextFromTextMutation,
} = regionalApi;
