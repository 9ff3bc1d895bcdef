import { createSlice, type PayloadAction } from "@reduxjs/toolkit";

export interface AnalysisState {
  streamingText: string;
  error: string | null;
  generatedResult: unknown;
  isGenerating: boolean;
}

export const ANALYSIS_DEFAULTS: AnalysisState = { streamingText: "", error: null, generatedResult: null, isGenerating: false };

export const transcriptionAnalysisStore = createSlice({
  name: "transcriptionAnalysisStore",
  initialState: {} as Record<string, AnalysisState>,
  reducers: {
    setAnalysisState(state, action: PayloadAction<{ actionType: string; state: Partial<AnalysisState> }>) {
      const { actionType, state: update } = action.payload;
      state[actionType] = { ...ANALYSIS_DEFAULTS, ...state[actionType], ...update };
    },
    clearAnalysisState(state, action: PayloadAction<{ actionType: string }>) {
      delete state[action.payload.actionType];
    },
    clearAllAnalysisState() {
      return {};
    },
  },
});

export const { setAnalysisState, clearAnalysisState, clearAllAnalysisState } = transcriptionAnalysisStore.actions;
