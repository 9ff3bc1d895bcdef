// "recording-session.json": the running session (`recordingState`) and an unfinished upload
// (`uploadState`). Every read-modify-write goes through one queue, and updates of the session
// name the session they belong to: an update for a session that is no longer the stored one (or
// after the record was removed) is dropped, so a late write can never bring a stopped session back.
import { load, type Store } from "../../platform/store";
import type { LiveSessionRecord, PendingUpload } from "./types";

export const SESSION_FILE = "recording-session.json";
const RECORD_KEY = "recordingState";
const UPLOAD_KEY = "uploadState";

export interface SessionFileContents {
  record: LiveSessionRecord | null;
  upload: PendingUpload | null;
}

export class SessionFile {
  #store: Promise<Store> | null = null;
  #queue: Promise<unknown> = Promise.resolve();
  readonly #open: () => Promise<Store>;

  constructor(open: () => Promise<Store> = () => load(SESSION_FILE)) {
    this.#open = open;
  }

  #file(): Promise<Store> {
    this.#store ??= this.#open().catch((error) => {
      this.#store = null;
      throw error;
    });
    return this.#store;
  }

  /** Runs one step after every earlier one; a failed step does not stop the queue. */
  #enqueue<T>(step: (store: Store) => Promise<T>): Promise<T> {
    const run = this.#queue.then(async () => {
      const store = await this.#file();
      const result = await step(store);
      await store.save();
      return result;
    });
    this.#queue = run.catch(() => undefined);
    return run;
  }

  read(): Promise<SessionFileContents> {
    return this.#enqueue(async (store) => ({
      record: ((await store.get<LiveSessionRecord>(RECORD_KEY)) as LiveSessionRecord | undefined) ?? null,
      upload: ((await store.get<PendingUpload>(UPLOAD_KEY)) as PendingUpload | undefined) ?? null,
    }));
  }

  /** Writes a new session record, replacing any other. */
  createRecord(record: LiveSessionRecord): Promise<void> {
    return this.#enqueue((store) => store.set(RECORD_KEY, record));
  }

  /** Lays the fields over the stored record of that session; false when it is not the stored one. */
  updateRecord(sessionId: string, fields: Partial<LiveSessionRecord>): Promise<boolean> {
    return this.#enqueue(async (store) => {
      const current = (await store.get<LiveSessionRecord>(RECORD_KEY)) ?? null;
      if (!current || current.sessionId !== sessionId) return false;
      await store.set(RECORD_KEY, { ...current, ...fields, sessionId });
      return true;
    });
  }

  /** Removes the record of that session (any record when sessionId is null). */
  removeRecord(sessionId: string | null): Promise<void> {
    return this.#enqueue(async (store) => {
      const current = (await store.get<LiveSessionRecord>(RECORD_KEY)) ?? null;
      if (current && (sessionId === null || current.sessionId === sessionId)) await store.delete(RECORD_KEY);
    });
  }

  /** Hands a stopped session over to its upload in one step: the upload is written, then the record goes. */
  handOver(sessionId: string, upload: PendingUpload): Promise<void> {
    return this.#enqueue(async (store) => {
      await store.set(UPLOAD_KEY, upload);
      const current = (await store.get<LiveSessionRecord>(RECORD_KEY)) ?? null;
      if (current?.sessionId === sessionId) await store.delete(RECORD_KEY);
    });
  }

  /**
   * The user pressed Save: in one step the session is marked paused (a restart brings it back
   * waiting for the user, never capturing) and its save road is written.
   */
  beginSave(sessionId: string, upload: PendingUpload): Promise<void> {
    return this.#enqueue(async (store) => {
      const current = (await store.get<LiveSessionRecord>(RECORD_KEY)) ?? null;
      if (current?.sessionId === sessionId) await store.set(RECORD_KEY, { ...current, isPaused: true });
      await store.set(UPLOAD_KEY, upload);
    });
  }

  writeUpload(upload: PendingUpload): Promise<void> {
    return this.#enqueue((store) => store.set(UPLOAD_KEY, upload));
  }

  /** Removes the pending upload when it is that transcription's (any when null). */
  removeUpload(transcriptionId: string | null): Promise<void> {
    return this.#enqueue(async (store) => {
      const current = (await store.get<PendingUpload>(UPLOAD_KEY)) ?? null;
      if (current && (transcriptionId === null || current.transcriptionId === transcriptionId)) await store.delete(UPLOAD_KEY);
    });
  }

  /** Puts back a pending upload kept aside, unless another one is stored by now. */
  restoreUpload(upload: PendingUpload): Promise<boolean> {
    return this.#enqueue(async (store) => {
      if ((await store.get<PendingUpload>(UPLOAD_KEY)) != null) return false;
      await store.set(UPLOAD_KEY, upload);
      return true;
    });
  }
}
