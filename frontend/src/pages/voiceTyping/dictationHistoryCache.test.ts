import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../platform/fakeBridge";
import { makeStore } from "../../state/store";
import { setSelectedOrganizationId } from "../../state/userStore";
import { BACKGROUND_READ_DELAY_MS, DictationHistoryCache } from "./dictationHistoryCache";
import type { LocalDictationRecord } from "./historyGrouping";

function rec(timestamp: string): LocalDictationRecord {
  return { timestamp, text: `said at ${timestamp}`, originalText: "", textStyle: "plain", color: "", durationMs: 900, languages: "en", targetApp: "Editor", restyled: false, translated: false };
}

const A = rec("2025-03-05 10:00:00 UTC");
const B = rec("2025-03-05 11:00:00 UTC");
const C = rec("2025-03-05 12:00:00 UTC");

let bridge: FakeBridge;
let histories: Map<string, LocalDictationRecord[]>;

function setup(organizationId: string | null = "o1") {
  const store = makeStore();
  if (organizationId) store.dispatch(setSelectedOrganizationId(organizationId));
  return { store, cache: new DictationHistoryCache(store) };
}

const reads = () => bridge.callsOf("get_transcriptions");
const shown = (cache: DictationHistoryCache) => cache.view().records.map((r) => r.timestamp);
// Lets answered calls and the work they start run.
const settle = () => vi.advanceTimersByTimeAsync(0);

describe("the kept dictation history", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    vi.spyOn(console, "error").mockImplementation(() => {});
    bridge = installFakeBridge();
    histories = new Map([["o1", [A, B]]]);
    bridge.answer("get_transcriptions", (p) => histories.get((p as { organizationId: string }).organizationId) ?? []);
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("is read once for many visits, newest first, and read again in the background after a change to it", async () => {
    const { cache } = setup();
    expect(cache.view().isLoading).toBe(true);
    const leave = cache.show();
    await settle();
    expect(shown(cache)).toEqual([B.timestamp, A.timestamp]);
    expect(cache.view().isLoading).toBe(false);
    leave();
    cache.show()();
    cache.show()();
    expect(reads()).toHaveLength(1);

    // Another organization's change leaves it fresh.
    bridge.fire("transcriptions_updated", "o2");
    await vi.advanceTimersByTimeAsync(BACKGROUND_READ_DELAY_MS * 2);
    expect(reads()).toHaveLength(1);

    // Changes while the page is away: read once, a moment after the last of them.
    histories.set("o1", [A, B, C]);
    bridge.fire("transcriptions_updated", "o1");
    await vi.advanceTimersByTimeAsync(BACKGROUND_READ_DELAY_MS / 2);
    bridge.fire("transcriptions_updated", "o1");
    await vi.advanceTimersByTimeAsync(BACKGROUND_READ_DELAY_MS - 1);
    expect(reads()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(reads()).toHaveLength(2);
    expect(shown(cache)).toEqual([C.timestamp, B.timestamp, A.timestamp]);
    cache.show();
    expect(reads()).toHaveLength(2);
  });

  it("while shown, is read again at once and keeps its rows until the new answer", async () => {
    const { cache } = setup();
    cache.show();
    await settle();
    let answer!: (records: LocalDictationRecord[]) => void;
    bridge.answer("get_transcriptions", () => new Promise((done) => (answer = done)));
    bridge.fire("transcriptions_updated", "o1");
    expect(reads()).toHaveLength(2);
    expect(cache.view()).toMatchObject({ isLoading: false, records: [B, A] });
    const changedA = { ...A, text: "said again" };
    answer([{ ...A }, { ...B }, C].map((r) => (r.timestamp === A.timestamp ? changedA : r)));
    await settle();
    expect(shown(cache)).toEqual([C.timestamp, B.timestamp, A.timestamp]);
    // Records that did not change keep their objects, so that their rows are not drawn again.
    const [c, b, a] = cache.view().records;
    expect([c, b, a]).toEqual([C, B, changedA]);
    expect(b).toBe(B);
    expect(a).toBe(changedA);
  });

  it("reads again after an answer that a change may have overtaken", async () => {
    const { cache } = setup();
    const answers: Array<(records: LocalDictationRecord[]) => void> = [];
    bridge.answer("get_transcriptions", () => new Promise((done) => answers.push(done)));
    cache.show();
    bridge.fire("transcriptions_updated", "o1");
    expect(reads()).toHaveLength(1);
    answers[0]([A]);
    await settle();
    expect(reads()).toHaveLength(2);
    answers[1]([A, B]);
    await settle();
    expect(shown(cache)).toEqual([B.timestamp, A.timestamp]);
    expect(reads()).toHaveLength(2);
  });

  it("follows the selected organization: a late answer for the previous one is dropped", async () => {
    const { store, cache } = setup();
    let answerOld!: (records: LocalDictationRecord[]) => void;
    bridge.answer("get_transcriptions", (p) => ((p as { organizationId: string }).organizationId === "o1" ? new Promise((done) => (answerOld = done)) : [C]));
    cache.show();
    store.dispatch(setSelectedOrganizationId("o2"));
    await settle();
    expect(cache.view()).toMatchObject({ organizationId: "o2", records: [C], isLoading: false });
    answerOld([A]);
    await settle();
    expect(cache.view()).toMatchObject({ organizationId: "o2", records: [C] });

    // Signed out: nothing kept, nothing asked.
    store.dispatch(setSelectedOrganizationId(null));
    await settle();
    expect(cache.view()).toEqual({ organizationId: null, records: [], isLoading: false });
    expect(reads()).toHaveLength(2);
  });

  it("after a failed read shows what it had and reads again at the next visit", async () => {
    const { cache } = setup();
    bridge.reject("get_transcriptions", "the store file could not be read");
    cache.show()();
    await settle();
    expect(cache.view()).toMatchObject({ isLoading: false, records: [] });
    expect(console.error).toHaveBeenCalledWith("Failed to load dictations", "the store file could not be read");
    bridge.answer("get_transcriptions", [A]);
    cache.show();
    await settle();
    expect(shown(cache)).toEqual([A.timestamp]);
    expect(reads()).toHaveLength(2);

    // A failed delete may have changed what is stored: read again.
    cache.invalidate();
    await settle();
    expect(reads()).toHaveLength(3);
  });
});
