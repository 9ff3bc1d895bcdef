import { describe, expect, it } from "vitest";
import type { SttToken } from "../../services/api/types";
import { AppendList } from "../../utils/appendList";
import { MAX_PIECE_TOKENS, PIECE_TOKENS, pairedRows, transcriptRows, type IncrementalRows, type LiveRows } from "./liveRows";
import { groupLiveTokens, pairLiveTranslation, type LiveEntry } from "./transcriptChunks";

// A meeting-like stream: sentences of varying length, speakers taking turns, pauses, <end>
// markers, translations after their originals; the same every run (a fixed seed).
function stream(count: number, seed = 7): LiveEntry[] {
  let state = seed;
  const next = () => ((state = (state * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
  const out: LiveEntry[] = [];
  let speaker = "1";
  while (out.length < count) {
    const r = next();
    if (r < 0.02) out.push({ pause: true });
    else if (r < 0.12) speaker = String(1 + Math.floor(next() * 3));
    const words = 3 + Math.floor(next() * 25);
    for (let w = 0; w < words; w++) out.push({ text: ` w${out.length}${w === words - 1 ? "." : ""}`, speaker, is_final: true, translation_status: "original" });
    if (next() < 0.3) out.push({ text: "<end>", speaker, is_final: true });
    if (next() < 0.5) out.push({ text: ` t${out.length}.`, speaker, is_final: true, translation_status: "translation" });
  }
  return out;
}

/** Feeds the stream in messages of 1–7 entries, the last 0–3 of each as the tail, as a session does. */
function feed<Row>(rows: IncrementalRows<Row>, entries: LiveEntry[], onStep?: (view: LiveRows<Row>) => void): LiveRows<Row> {
  let finals = AppendList.empty<LiveEntry>();
  let i = 0;
  let view = rows.update(finals, []);
  while (i < entries.length) {
    const n = 1 + (i % 7);
    finals = finals.append(entries.slice(i, i + n));
    i += n;
    const tail = entries.slice(i, i + (i % 4)).filter((e): e is SttToken => !("pause" in e)).map((t) => ({ ...t, is_final: false }));
    view = rows.update(finals, tail);
    onStep?.(view);
  }
  return view;
}

const words = (tokens: SttToken[]) => tokens.map((t) => t.text).join("");

describe("live rows built as the transcript grows", () => {
  const entries = stream(3000);

  it("are the rows of the whole list, whatever the messages were, with the tail laid over the last ones", () => {
    const whole = groupLiveTokens(entries);
    const built = feed(transcriptRows(false), entries).toArray().map((r) => r.chunk);
    expect(built).toEqual(whole);
    const translation = pairLiveTranslation(entries);
    const pairs = feed(pairedRows(null, false), entries).toArray();
    expect(pairs.map((p) => p.left)).toEqual(translation.chunks);
    expect(pairs.map((p) => p.right)).toEqual(translation.translatedChunks);
    // A tail shows at the end without entering the rows for good.
    const finals = AppendList.from(entries.slice(0, 10));
    const rows = transcriptRows(false);
    const withTail = rows.update(finals, [{ text: " maybe", speaker: "9", is_final: false }]);
    expect(withTail.at(withTail.count - 1)!.chunk).toMatchObject({ speaker: "9", tokens: [{ text: " maybe" }] });
    expect(rows.update(finals, []).toArray().map((r) => r.chunk)).toEqual(groupLiveTokens(entries.slice(0, 10)));
  });

  it("never change a closed row: each message builds only the last rows again", () => {
    const seen = new Map<number, unknown>();
    let checked = 0;
    feed(transcriptRows(), entries, (view) => {
      for (const [index, row] of seen) {
        if (index < view.count - 2) {
          expect(view.at(index)).toBe(row);
          checked++;
        }
      }
      seen.clear();
      for (let i = Math.max(0, view.count - 40); i < view.count - 2; i++) seen.set(i, view.at(i));
    });
    expect(checked).toBeGreaterThan(1000);
  });

  it("cut a long speaker block after a sentence into pieces that lose and repeat nothing", () => {
    const monologue: LiveEntry[] = Array.from({ length: 2000 }, (_, i) => ({ text: ` w${i}${i % 17 === 16 ? "." : ""}`, speaker: "1", is_final: true }));
    monologue.push(...Array.from({ length: 500 }, (_, i) => ({ text: ` n${i}`, speaker: "1", is_final: true })));
    const pieces = feed(transcriptRows(), monologue).toArray().map((r) => r.chunk);
    expect(pieces.length).toBeGreaterThan(2500 / MAX_PIECE_TOKENS);
    expect(pieces.map((p) => words(p.tokens)).join("")).toBe(words(monologue as SttToken[]));
    expect(pieces.map((p) => p.continues ?? false)).toEqual(pieces.map((_, i) => i > 0));
    for (const piece of pieces.slice(0, -1)) {
      expect(piece.tokens.length).toBeLessThanOrEqual(MAX_PIECE_TOKENS);
      const endsSentence = piece.tokens.at(-1)!.text.endsWith(".");
      expect(endsSentence ? piece.tokens.length >= PIECE_TOKENS : piece.tokens.length === MAX_PIECE_TOKENS).toBe(true);
    }
  });
});
