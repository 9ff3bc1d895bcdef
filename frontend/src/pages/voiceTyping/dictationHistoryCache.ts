// The selected organization's dictation history, kept between visits of the Voice Typing page.
// The page is the home and is left and shown again often; a long history's answer is megabytes
// that the page would otherwise read, parse and order again at every visit before its first row.
// The answer is kept, newest first, for as long as it is fresh: "transcriptions_updated" for its
// organization makes it stale. While the page shows, a stale history is read again at once (the
// page keeps its rows until the new answer replaces them); while it does not, a moment after the
// last change, so that a run of dictations is read once and the next visit finds it fresh.
// One cache per window's state container (the page load's), main thread; it follows the
// container's selected organization and forgets the history of one that is no longer selected.
import { listen } from "../../platform/event";
import { IpcCommand, IpcEvent, invokeCommand } from "../../platform/ipc";
import type { AppStore } from "../../state/store";
import { newestFirst, type LocalDictationRecord } from "./historyGrouping";

/** What the page shows. */
export interface HistoryView {
  organizationId: string | null;
  /** Newest first. */
  records: readonly LocalDictationRecord[];
  /** No answer (nor failure) yet for this organization. */
  isLoading: boolean;
}

/** How long after the last change a history that is not shown is read again, in ms. */
export const BACKGROUND_READ_DELAY_MS = 2000;

const NO_RECORDS: readonly LocalDictationRecord[] = [];

const sameRecord = (a: LocalDictationRecord, b: LocalDictationRecord) =>
  (Object.keys(a) as (keyof LocalDictationRecord)[]).every((key) => a[key] === b[key]) && Object.keys(a).length === Object.keys(b).length;

/**
 * The new answer with the kept objects of records that did not change: a history read again
 * after one dictation has thousands of records equal to those shown, and a row whose record is
 * the same object is not rendered again.
 */
function keepUnchanged(kept: readonly LocalDictationRecord[], answer: LocalDictationRecord[]): LocalDictationRecord[] {
  if (!kept.length) return answer;
  const byTimestamp = new Map(kept.map((r) => [r.timestamp, r]));
  return answer.map((record) => {
    const old = byTimestamp.get(record.timestamp);
    return old && sameRecord(old, record) ? old : record;
  });
}

export class DictationHistoryCache {
  #view: HistoryView;
  readonly #subscribers = new Set<() => void>();
  /** Pages showing the history now. */
  #shown = 0;
  /** An answer has been read for the organization (the cache has something to keep fresh). */
  #answered = false;
  /** No change was announced since the last answer, or the read in flight, began. */
  #fresh = false;
  #reading = false;
  /** A change was announced while a read was in flight: its answer may predate the change. */
  #readAgain = false;
  /** Tells a current read's answer from one for an earlier organization. */
  #generation = 0;
  #backgroundRead: ReturnType<typeof setTimeout> | undefined;

  constructor(store: AppStore) {
    const organizationId = store.getState().user.selectedOrganizationId;
    this.#view = { organizationId, records: NO_RECORDS, isLoading: organizationId !== null };
    store.subscribe(() => {
      const selected = store.getState().user.selectedOrganizationId;
      if (selected !== this.#view.organizationId) this.#select(selected);
    });
    // For the life of the window: a change made while the page is not shown still makes the
    // kept answer stale.
    listen<unknown>(IpcEvent.TRANSCRIPTIONS_UPDATED, ({ payload }) => this.#changed(payload)).catch(() => {});
  }

  readonly subscribe = (subscriber: () => void) => {
    this.#subscribers.add(subscriber);
    return () => {
      this.#subscribers.delete(subscriber);
    };
  };

  readonly view = () => this.#view;

  /** The page shows the history: read it unless a fresh answer is kept. Returns the page's leave. */
  show(): () => void {
    this.#shown++;
    if (!this.#fresh && !this.#reading) this.#read();
    return () => {
      this.#shown--;
    };
  }

  /** Drops a record the page deleted, without waiting for the history to be read again. */
  removeLocally(timestamp: string): void {
    this.#publish({ ...this.#view, records: this.#view.records.filter((r) => r.timestamp !== timestamp) });
  }

  /** The kept answer may no longer be what is stored (a change that failed half-way). */
  invalidate(): void {
    this.#changed(this.#view.organizationId);
  }

  #publish(view: HistoryView) {
    this.#view = view;
    for (const subscriber of [...this.#subscribers]) subscriber();
  }

  #select(organizationId: string | null) {
    this.#generation++;
    this.#reading = false;
    this.#readAgain = false;
    this.#answered = false;
    this.#fresh = false;
    clearTimeout(this.#backgroundRead);
    this.#publish({ organizationId, records: NO_RECORDS, isLoading: organizationId !== null });
    if (this.#shown > 0) this.#read();
  }

  #changed(payload: unknown) {
    // The event names the organization whose history changed.
    if (typeof payload === "string" && payload !== this.#view.organizationId) return;
    this.#fresh = false;
    if (this.#reading) this.#readAgain = true;
    else this.#readWhenDue();
  }

  #readWhenDue() {
    clearTimeout(this.#backgroundRead);
    if (this.#shown > 0) this.#read();
    // Nothing kept, nothing to keep fresh: the next visit reads it.
    else if (this.#answered) this.#backgroundRead = setTimeout(() => this.#read(), BACKGROUND_READ_DELAY_MS);
  }

  #read() {
    const organizationId = this.#view.organizationId;
    if (organizationId === null || this.#reading) return;
    clearTimeout(this.#backgroundRead);
    const generation = this.#generation;
    this.#reading = true;
    this.#fresh = true;
    invokeCommand<LocalDictationRecord[]>(IpcCommand.GET_TRANSCRIPTIONS, { organizationId })
      .then(
        (records) => {
          if (generation !== this.#generation) return;
          this.#answered = true;
          const ordered = newestFirst(Array.isArray(records) ? records : []);
          this.#publish({ organizationId, records: keepUnchanged(this.#view.records, ordered), isLoading: false });
        },
        (error: unknown) => {
          if (generation !== this.#generation) return;
          console.error("Failed to load dictations", error);
          this.#fresh = false;
          // The rows already shown stay; a first read that failed shows the empty history.
          if (this.#view.isLoading) this.#publish({ ...this.#view, isLoading: false });
        },
      )
      .finally(() => {
        if (generation !== this.#generation) return;
        this.#reading = false;
        if (this.#readAgain) {
          this.#readAgain = false;
          this.#readWhenDue();
        }
      });
  }
}

const caches = new WeakMap<AppStore, DictationHistoryCache>();

/** The dictation history cache of the window whose state container is `store`. */
export function dictationHistoryCache(store: AppStore): DictationHistoryCache {
  let cache = caches.get(store);
  if (!cache) {
    cache = new DictationHistoryCache(store);
    caches.set(store, cache);
  }
  return cache;
}
