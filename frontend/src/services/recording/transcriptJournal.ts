// The running session's transcript on disk: an append-only journal beside "recording-session.json"
// (native commands "append_live_tokens", "read_live_tokens", "clear_live_tokens"). While words
// arrive, only what is new goes to disk, at most every RECORD_WRITE_INTERVAL_MS and at the latest
// that long after a change; the session record itself is rewritten only when the session's state
// changes. Rewriting the record with the whole transcript twice a second made a meeting's cost
// grow with its length. Recovery reads the record's own `tokens` (all a record written by an
// earlier version holds) followed by the journal's entries of that session.
import type { LiveEntry } from "./types";
import type { FinalTokens } from "./liveTokens";

export const RECORD_WRITE_INTERVAL_MS = 500;

type Invoke = <T = unknown>(command: "append_live_tokens" | "read_live_tokens" | "clear_live_tokens", args?: Record<string, unknown>) => Promise<T>;

export interface JournalContents {
  entries: LiveEntry[];
  durationMs: number;
}

export interface JournalClock {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(timer: unknown): void;
}

const realClock: JournalClock = {
  now: () => Date.now(),
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
};

export class TranscriptJournal {
  readonly #invoke: Invoke;
  readonly #clock: JournalClock;
  #sessionId: string | null = null;
  /** How many final entries are on disk (the record's own and the journal's). */
  #written = 0;
  #writtenDuration = 0;
  #latest: { tokens: FinalTokens; durationMs: number } | null = null;
  #lastWrite = -Infinity;
  #timer: unknown = null;
  /** The one append in flight: the next waits for it, so lines keep the transcript's order. */
  #writing: Promise<void> | null = null;

  constructor(invoke: Invoke, clock: JournalClock = realClock) {
    this.#invoke = invoke;
    this.#clock = clock;
  }

  /** Follows a session whose first `kept` entries are already on disk. */
  begin(sessionId: string, kept: number, durationMs: number): void {
    this.#cancelTimer();
    this.#sessionId = sessionId;
    this.#written = kept;
    this.#writtenDuration = durationMs;
    this.#latest = null;
    this.#lastWrite = -Infinity;
  }

  /** The transcript or duration changed: written now, or once the interval since the last write is over. */
  note(tokens: FinalTokens, durationMs: number): void {
    if (!this.#sessionId) return;
    this.#latest = { tokens, durationMs };
    if (this.#timer !== null || this.#writing) return;
    const wait = this.#lastWrite + RECORD_WRITE_INTERVAL_MS - this.#clock.now();
    if (wait <= 0) void this.#write();
    else this.#timer = this.#clock.setTimeout(() => {
      this.#timer = null;
      void this.#write();
    }, wait);
  }

  /** Writes what is pending now (a pause, a stop), after any write in flight. */
  async flush(): Promise<void> {
    this.#cancelTimer();
    while (this.#writing) await this.#writing;
    await this.#write();
  }

  /** Stops following the session (its record and journal are gone or going). */
  end(): void {
    this.#cancelTimer();
    this.#sessionId = null;
    this.#latest = null;
  }

  /** Removes the journal file. */
  clear(): Promise<void> {
    return this.#invoke("clear_live_tokens").then(() => undefined);
  }

  /** The journal's entries and latest duration for that session; null when it has none. */
  async read(sessionId: string): Promise<JournalContents | null> {
    return (await this.#invoke<JournalContents | null>("read_live_tokens", { sessionId })) ?? null;
  }

  #cancelTimer(): void {
    if (this.#timer !== null) this.#clock.clearTimeout(this.#timer);
    this.#timer = null;
  }

  async #write(): Promise<void> {
    const latest = this.#latest;
    const sessionId = this.#sessionId;
    if (!latest || !sessionId || this.#writing) return;
    const { tokens, durationMs } = latest;
    if (tokens.length <= this.#written && durationMs === this.#writtenDuration) return;
    const entries = tokens.slice(this.#written);
    this.#lastWrite = this.#clock.now();
    const writing = this.#invoke("append_live_tokens", { sessionId, entries, durationMs: Math.max(0, Math.round(durationMs)) }).then(
      () => {
        if (this.#sessionId !== sessionId) return;
        this.#written = Math.max(this.#written, tokens.length);
        this.#writtenDuration = durationMs;
      },
      // Kept pending: the next write sends these entries again.
      (error) => console.error("[Recorder]: Failed to store the transcript", error),
    );
    this.#writing = writing;
    await writing;
    this.#writing = null;
    // What changed meanwhile waits out the rest of the interval.
    if (this.#latest !== latest && this.#sessionId === sessionId) this.note(this.#latest!.tokens, this.#latest!.durationMs);
  }
}
