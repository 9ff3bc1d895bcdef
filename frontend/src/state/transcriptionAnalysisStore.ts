import { createSlice, type PayloadAction } from "@reduxjs/toolkit";

/** A stored analysis of a transcript, or the one just generated here. */
export interface AnalysisResult {
  id: string;
  transcription_version_id: string;
  action_type: string;
  result: string;
  created_at: string;
}

export interface AnalysisState {
  streamingText: string;
  error: string | null;
  generatedResult: AnalysisResult | null;
  isGenerating: boolean;
  /**
   * The id of the stored result shown when this generation started (null: none). The generated
   * result stays on screen until a stored one with another id (the new one) is there.
   */
  replacesStoredId?: string | null;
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
