// The live views' rows, built as the transcript grows: each message's new final tokens are added
// to the rows made so far, and the non-final tail is laid over a copy of the last row only. A
// message therefore costs what it brings, not the length of the meeting. Only the last row ever
// changes; a closed row is never touched again, so rows can be shared between renders.
//
// With `pieces` on, a long block of one speaker is cut after a sentence once it holds
// PIECE_TOKENS tokens (or, without a sentence end, at MAX_PIECE_TOKENS): the pieces after the
// first are marked `continues`, and the views draw them without a new speaker badge. A speaker
// talking for an hour is then many small rows instead of one that is rebuilt with every word.
import type { SttToken } from "../../services/api/types";
import { AppendList } from "../../utils/appendList";

/** The entry a recording session appends to its live token list when the user pauses. */
export interface PauseMarker {
  pause: true;
}
export type LiveEntry = SttToken | PauseMarker;

/** One block of the live transcript; a pause separator has no tokens. */
export interface LiveChunk {
  speaker?: string;
  isPause: boolean;
  tokens: SttToken[];
  /** Drawing only: this block goes on from the one before (same speaker, no new badge). */
  continues?: boolean;
}

export const END_MARKER = "<end>";

export function isPauseMarker(entry: LiveEntry): entry is PauseMarker {
  return typeof entry === "object" && entry !== null && "pause" in entry;
}

export const PIECE_TOKENS = 60;
export const MAX_PIECE_TOKENS = 240;

const SENTENCE_END = /[.!?。！？…]["')\]]*\s*$/;

const speakerOf = (token: SttToken): string | undefined => (token.speaker ? token.speaker : undefined);
const isTranslation = (token: SttToken) => token.translation_status === "translation";
const copyChunk = (chunk: LiveChunk): LiveChunk => ({ ...chunk, tokens: chunk.tokens.slice() });

/** Whether a block of one speaker is long enough to end here and go on in a new piece. */
function pieceEnds(tokens: SttToken[]): boolean {
  const n = tokens.length;
  if (n >= MAX_PIECE_TOKENS) return true;
  return n >= PIECE_TOKENS && SENTENCE_END.test(tokens[n - 1].text);
}

/** One row of a transcript (a block) or of a translation (the two cells of a line). */
export interface TranscriptRow {
  chunk: LiveChunk;
}
export interface PairedRow {
  left: LiveChunk;
  right: LiveChunk;
}

/**
 * The rows of one transcript as built so far: closed rows (shared, growing in place, never
 * changed) and the open row (this builder's own draft, handed out only as copies).
 */
abstract class RowBuilder<Row> {
  /** Closed rows; entries below any count once read never change. */
  closed: Row[] = [];
  open: Row | null = null;
  constructor(readonly pieces: boolean) {}

  abstract take(entry: LiveEntry): void;
  /** A builder that goes on from this one's state without touching it (closed rows go elsewhere). */
  abstract fork(): RowBuilder<Row>;
  abstract copyRow(row: Row): Row;

  protected close(): void {
    if (this.open) this.closed.push(this.open);
    this.open = null;
  }
}

class TranscriptBuilder extends RowBuilder<TranscriptRow> {
  take(entry: LiveEntry): void {
    if (isPauseMarker(entry)) {
      if (this.open && !this.open.chunk.isPause) this.close();
      this.open = null;
      this.closed.push({ chunk: { isPause: true, tokens: [] } });
      return;
    }
    if (entry.text === END_MARKER) return;
    const speaker = speakerOf(entry);
    const open = this.open?.chunk;
    if (!open || open.speaker !== speaker) {
      this.close();
      this.open = { chunk: { speaker, isPause: false, tokens: [] } };
    } else if (this.pieces && pieceEnds(open.tokens)) {
      this.close();
      this.open = { chunk: { speaker, isPause: false, tokens: [], continues: true } };
    }
    this.open!.chunk.tokens.push(entry);
  }

  fork(): TranscriptBuilder {
    const next = new TranscriptBuilder(this.pieces);
    next.open = this.open && this.copyRow(this.open);
    return next;
  }

  copyRow(row: TranscriptRow): TranscriptRow {
    return { chunk: copyChunk(row.chunk) };
  }
}

export type Side = "left" | "right" | "both";

// A line starts with an original (or untranslated) token of a new speaker, or after a pause; a
// translation joins the line of the original it follows.
class PairBuilder extends RowBuilder<PairedRow> {
  current: string | undefined;
  afterPause = false;

  constructor(
    pieces: boolean,
    readonly sideOf: (token: SttToken) => Side,
  ) {
    super(pieces);
  }

  #newPair(speaker: string | undefined, continues = false): void {
    this.close();
    this.afterPause = false;
    this.current = speaker;
    const chunk = (): LiveChunk => ({ speaker, isPause: false, tokens: [], ...(continues ? { continues } : {}) });
    this.open = { left: chunk(), right: chunk() };
  }

  take(entry: LiveEntry): void {
    if (isPauseMarker(entry)) {
      this.close();
      this.afterPause = true;
      this.current = undefined;
      this.closed.push({ left: { isPause: true, tokens: [] }, right: { isPause: true, tokens: [] } });
      return;
    }
    if (entry.text === END_MARKER) return;
    const speaker = speakerOf(entry);
    const noLine = !this.open;
    if (!isTranslation(entry) && (noLine || this.afterPause || speaker !== this.current)) this.#newPair(speaker);
    else if (noLine) this.#newPair(speaker);
    else if (this.pieces && !isTranslation(entry) && pieceEnds(this.open!.left.tokens)) this.#newPair(speaker, true);
    const side = this.sideOf(entry);
    if (side !== "right") this.open!.left.tokens.push(entry);
    if (side !== "left") this.open!.right.tokens.push(entry);
  }

  fork(): PairBuilder {
    const next = new PairBuilder(this.pieces, this.sideOf);
    next.open = this.open && this.copyRow(this.open);
    next.current = this.current;
    next.afterPause = this.afterPause;
    return next;
  }

  copyRow(row: PairedRow): PairedRow {
    return { left: copyChunk(row.left), right: copyChunk(row.right) };
  }
}

/** The rows at one moment: what was closed then (a shared array read up to `closedCount`) and the rest. */
export class LiveRows<Row> {
  constructor(
    readonly closed: ReadonlyArray<Row>,
    readonly closedCount: number,
    readonly rest: ReadonlyArray<Row>,
  ) {}

  get count(): number {
    return this.closedCount + this.rest.length;
  }

  at(index: number): Row | undefined {
    return index < this.closedCount ? this.closed[index] : this.rest[index - this.closedCount];
  }

  toArray(): Row[] {
    return [...this.closed.slice(0, this.closedCount), ...this.rest];
  }
}

/**
 * Follows one growing transcript: `update` adds the final tokens that came since the last call
 * and lays the tail over the result. A final list that did not grow from the last one (a new
 * session, a recovered one) is built again from its start.
 */
export class IncrementalRows<Row> {
  #builder: RowBuilder<Row>;
  #seen: AppendList<LiveEntry> | null = null;

  constructor(private readonly make: () => RowBuilder<Row>) {
    this.#builder = make();
  }

  update(finals: AppendList<LiveEntry>, tail: ReadonlyArray<SttToken>): LiveRows<Row> {
    let from = this.#seen?.length ?? 0;
    if (!this.#seen || !finals.extends(this.#seen)) {
      this.#builder = this.make();
      from = 0;
    }
    for (let i = from; i < finals.length; i++) this.#builder.take(finals.at(i)!);
    this.#seen = finals;
    const shown = this.#builder.fork();
    for (const token of tail) shown.take(token);
    const rest = shown.closed;
    if (shown.open) rest.push(shown.open);
    return new LiveRows(this.#builder.closed, this.#builder.closed.length, rest);
  }
}

export const transcriptRows = (pieces = true) => new IncrementalRows<TranscriptRow>(() => new TranscriptBuilder(pieces));

export function sideByStatus(token: SttToken): Side {
  if (token.translation_status === "translation") return "right";
  if (token.translation_status === "original") return "left";
  return "both";
}

function sideByLanguage(languageA: string, languageB: string) {
  return (token: SttToken): Side => {
    if (token.language === languageA) return "left";
    if (token.language === languageB) return "right";
    return "both";
  };
}

/** One-way translation lines (translations to the right), or two-way when both languages are given. */
export const pairedRows = (languages: { a: string; b: string } | null, pieces = true) =>
  new IncrementalRows<PairedRow>(() => new PairBuilder(pieces, languages ? sideByLanguage(languages.a, languages.b) : sideByStatus));

/** All rows of a whole token list, built at once. */
export function buildRows<Row>(rows: IncrementalRows<Row>, entries: ReadonlyArray<LiveEntry>): Row[] {
  return rows.update(AppendList.from(entries), []).toArray();
}
