// The save road of a recording (or picked file) once it is on disk: create the transcription
// record, give the file the record's name, upload it, start the final transcription. The road's
// one durable record is `uploadState` in "recording-session.json" (a `PendingUpload`); its
// `step` (see `SaveStep` in ./types) is written with what the step needs BEFORE the step runs, so
// a kill at any point resumes at the step that did not finish, and no step that destroys what an
// earlier one made is run twice.
//
// Who moves the steps: `LiveSessionController` writes "merging" and then "creating" around the
// native merge (`beginMerge`, `merged`); this module moves "creating" onwards. A recording's
// session record (`recordingState`) is handed over here, in one store step, only once the save
// request has answered with a record id: until then a restart brings the session back, paused.
//
// Everything runs on the page's event loop; one road runs at a time (the controller sees to it).
import { withDeadline, isTimeout } from "./deadline";
import type { SessionFile } from "./sessionFile";
import { stepOf, type PendingUpload, type SaveTranscriptionBody } from "./types";
import type { SttConfig } from "../stt/types";

/** What the road asks of the back end and the native side; the page's links or a test's fakes. */
export interface SaveRoadDeps {
  invoke<T = unknown>(command: never, args?: Record<string, unknown>): Promise<T>;
  file: SessionFile;
  saveTranscription(body: SaveTranscriptionBody): Promise<{ transcription?: { id?: string } }>;
  /** Records of the organization matching a list query (the back end's transcription list). */
  findTranscriptions(query: { organization_id: string; search: string; transcription_type: string; limit: number; order_by: string }): Promise<FoundRecord[]>;
  deleteTranscription(id: string): Promise<unknown>;
  uploadToBucket(args: { fileUri: string; id: string; onProgress: (sent: number, total: number) => void }): Promise<string>;
  triggerAsyncTranscription(args: { id: string; objectKey: string; durationMs?: number; parameters?: SttConfig | Record<string, never> }): Promise<void>;
  now(): number;
}

export interface FoundRecord {
  id: string;
  name: string;
  transcription_type: string;
  async_transcription_status: string;
  recording_duration_ms?: number | null;
}

export type SaveOutcome =
  /** The file is stored and its final transcription started. */
  | { kind: "done"; id: string }
  /** No record exists yet (the save request failed or timed out): the road stays at "creating". */
  | { kind: "notSaved"; timedOut: boolean; error: unknown; road: PendingUpload }
  /** The record exists but the upload or trigger failed: the road ended (its page offers a retry). */
  | { kind: "uploadFailed"; id: string; timedOut: boolean; error: unknown }
  /** The record exists but its file is gone from this computer. */
  | { kind: "fileMissing"; id: string };

// How a request given up for time reads: our own deadline, the webview's abort, curl's limits
// ("Timeout was reached", "Operation too slow. Less than 1 bytes/sec transferred …").
const STALLED = /timeout|timed out|too slow/i;
const errorText = (error: unknown) => (error instanceof Error ? error.message : typeof error === "string" ? error : JSON.stringify(error));
const invoke = <T>(deps: SaveRoadDeps, command: string, args: Record<string, unknown>) => deps.invoke<T>(command as never, args);

export class SaveRoad {
  readonly #deps: SaveRoadDeps;

  constructor(deps: SaveRoadDeps) {
    this.#deps = deps;
  }

  /** "merging": the user pressed Save; written with the session's pause before the native merge. */
  beginMerge(sessionId: string, road: PendingUpload): Promise<void> {
    return this.#deps.file.beginSave(sessionId, { ...road, step: "merging", sessionId });
  }

  /** "creating": the merged file and the save request that will create its record. */
  async merged(road: PendingUpload, filePath: string, saveRequest: SaveTranscriptionBody): Promise<PendingUpload> {
    const lostRequest = road.requestSentAt ? road.saveRequest : road.lostRequest;
    const next: PendingUpload = { ...road, step: "creating", filePath, saveRequest, lostRequest, requestSentAt: road.requestSentAt, durationMs: saveRequest.duration_ms ?? undefined };
    await this.#deps.file.writeUpload(next);
    return next;
  }

  /**
   * Runs the road from its stored step to its end. `onUploading` is told when the file starts
   * going out and gets its progress. Never throws: every end is an outcome.
   */
  async run(road: PendingUpload, progress: { onUploading(): void; onProgress(sent: number, total: number): void }): Promise<SaveOutcome> {
    let r = road;
    // The request whose lost answer may still make a record after we looked (the back end was
    // slow, not gone): looked for again once the road is done.
    let lateRecordsOf: SaveTranscriptionBody | undefined;
    if (stepOf(r) === "merging" || stepOf(r) === "creating") {
      let id: string;
      const sentBefore = Boolean(r.requestSentAt);
      if (sentBefore) lateRecordsOf = r.lostRequest ?? r.saveRequest;
      r = { ...r, step: "creating", requestSentAt: r.requestSentAt ?? new Date(this.#deps.now()).toISOString() };
      try {
        id = await this.#create(r, sentBefore);
      } catch (error) {
        console.error("[Recorder]: Save request failed:", error);
        return { kind: "notSaved", timedOut: isTimeout(error), error, road: r };
      }
      r = { ...r, step: "renaming", transcriptionId: id, saveRequest: undefined, requestSentAt: undefined, lostRequest: undefined };
      // The hand-over: from here on the recording is this record's, and a restart resumes the upload.
      if (r.sessionId) await this.#deps.file.handOver(r.sessionId, r);
      else await this.#deps.file.writeUpload(r);
    }
    const id = r.transcriptionId!;
    try {
      if (stepOf(r) === "renaming") {
        const filePath = await this.#rename(r, id);
        if (!filePath) {
          await this.#deps.file.removeUpload(id).catch(() => undefined);
          return { kind: "fileMissing", id };
        }
        r = { ...r, step: "uploading", filePath };
        await this.#deps.file.writeUpload(r);
      }
      if (stepOf(r) === "uploading") {
        progress.onUploading();
        const objectKey = await this.#deps.uploadToBucket({ fileUri: r.filePath!, id, onProgress: progress.onProgress });
        r = { ...r, step: "triggering", objectKey };
        await this.#deps.file.writeUpload(r);
      }
      await withDeadline("The transcription start", () =>
        this.#deps.triggerAsyncTranscription({ id, objectKey: r.objectKey!, durationMs: r.durationMs ?? 0, parameters: r.parameters ?? {} }),
      );
    } catch (error) {
      console.error("Upload error:", error);
      // An upload that ended, however, leaves no state behind: the record's page offers the retry.
      await this.#deps.file.removeUpload(id).catch(() => undefined);
      return { kind: "uploadFailed", id, timedOut: isTimeout(error) || STALLED.test(errorText(error)), error };
    }
    await this.#deps.file.removeUpload(id).catch(() => undefined);
    if (lateRecordsOf) await this.#deleteLateRecords(lateRecordsOf, id);
    return { kind: "done", id };
  }

  /**
   * The record of this road: one the back end made for an earlier, unanswered send of the same
   * request (any others it made are deleted), or a new one.
   */
  async #create(road: PendingUpload, sentBefore: boolean): Promise<string> {
    const body = road.saveRequest;
    if (!body) throw new Error("The save road has no save request");
    if (sentBefore) {
      const earlier = await this.#recordsOfEarlierSends(road.lostRequest ?? body);
      if (earlier.length) {
        const [kept, ...extra] = earlier;
        for (const other of extra) await this.#deps.deleteTranscription(other.id).catch((error) => console.error("[Recorder]: Failed to delete a duplicate record:", error));
        console.log("[Recorder]: Reusing the record of an interrupted save:", kept.id);
        return kept.id;
      }
    } else {
      // Written before the request leaves: from now on a record may exist whose answer is lost.
      await this.#deps.file.writeUpload(road);
    }
    const answer = await withDeadline("The save request", () => this.#deps.saveTranscription(body));
    const id = answer.transcription?.id;
    if (!id) throw new Error("The save answer carries no record id");
    return id;
  }

  /**
   * Records the back end made from this exact request and never got audio for: same name (which
   * holds the minute of the save), type and duration, transcription not started. Newest first.
   */
  async #recordsOfEarlierSends(body: SaveTranscriptionBody): Promise<FoundRecord[]> {
    const found = await withDeadline("The transcription list", () =>
      this.#deps.findTranscriptions({ organization_id: body.organization_id, search: body.name, transcription_type: body.transcription_type, limit: 30, order_by: "-created_at" }),
    );
    return found.filter(
      (t) =>
        t.name === body.name &&
        t.transcription_type === body.transcription_type &&
        t.async_transcription_status === "not_started" &&
        (t.recording_duration_ms == null || body.duration_ms == null || Math.abs(t.recording_duration_ms - body.duration_ms) < 1),
    );
  }

  /** Deletes records an unanswered send made after it was looked for; ours is started by now. */
  async #deleteLateRecords(body: SaveTranscriptionBody, kept: string): Promise<void> {
    const late = await this.#recordsOfEarlierSends(body).catch(() => []);
    for (const t of late) if (t.id !== kept) await this.#deps.deleteTranscription(t.id).catch((error) => console.error("[Recorder]: Failed to delete a duplicate record:", error));
  }

  /** The record's file: the merged file renamed after the record, unless that was done already. */
  async #rename(road: PendingUpload, id: string): Promise<string | null> {
    const named = await invoke<string | null>(this.#deps, "get_recording", { id });
    if (named) return named;
    // A recording's merged file is the session's; a path kept from before a restart may be stale.
    const merged = road.sessionId ? await invoke<string | null>(this.#deps, "get_recording", { id: road.sessionId }) : (road.filePath ?? null);
    if (!merged) return null;
    await invoke(this.#deps, "rename_recording", { path: merged, name: id });
    return invoke<string | null>(this.#deps, "get_recording", { id });
  }
}

/** Whether the file the road needs next is still on this computer. */
export async function roadFileExists(deps: Pick<SaveRoadDeps, "invoke">, road: PendingUpload): Promise<boolean> {
  const look = (id: string) => invoke<string | null>(deps as SaveRoadDeps, "get_recording", { id }).catch(() => null);
  if (road.transcriptionId && (await look(road.transcriptionId))) return true;
  if (road.sessionId && (await look(road.sessionId))) return true;
  return false;
}
