import { afterEach, describe, expect, it } from "vitest";
import { makeStore } from "./store";
import { setAnalysisState } from "./transcriptionAnalysisStore";
import { FONT_SIZE_KEY, TRANSLATION_VIEW_KEY, setTranscriptionFontSize } from "./uiSettings";

afterEach(() => localStorage.clear());

describe("uiSettings", () => {
  it.each<[string | null, string | null, number, string]>([
    [null, null, 20, "both"],
    ["14", "source", 14, "source"],
    ["32", "translation", 32, "translation"],
    ["abc", "Both", 20, "both"],
    ["", "", 20, "both"],
  ])("font size %j and view %j give %i and %s", (size, view, expectedSize, expectedView) => {
    if (size !== null) localStorage.setItem(FONT_SIZE_KEY, size);
    if (view !== null) localStorage.setItem(TRANSLATION_VIEW_KEY, view);
    const { uiSettings } = makeStore().getState();
    expect(uiSettings).toEqual({ transcriptionFontSize: expectedSize, translationView: expectedView });
  });

  it("writes a changed size back as decimal text", () => {
    makeStore().dispatch(setTranscriptionFontSize(24));
    expect(localStorage.getItem(FONT_SIZE_KEY)).toBe("24");
    expect(makeStore().getState().uiSettings.transcriptionFontSize).toBe(24);
  });
});

it("an analysis entry not yet present starts from the defaults overlaid with the given state", () => {
  const store = makeStore();
  store.dispatch(setAnalysisState({ actionType: "summary", state: { isGenerating: true } }));
  store.dispatch(setAnalysisState({ actionType: "summary", state: { streamingText: "Hi" } }));
  expect(store.getState().transcriptionAnalysis.summary).toEqual({ streamingText: "Hi", error: null, generatedResult: null, isGenerating: true });
});
