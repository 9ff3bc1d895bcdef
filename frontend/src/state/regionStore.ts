import { createSlice, type PayloadAction } from "@reduxjs/toolkit";
import { settings } from "../config/settings";

export const regionStore = createSlice({
  name: "regionStore",
  initialState: { regionName: "main", regionBaseUrl: settings.backendUrl },
  reducers: {
    setRegion(state, action: PayloadAction<{ name: string; baseUrl: string }>) {
      state.regionName = action.payload.name;
      state.regionBaseUrl = action.payload.baseUrl;
    },
  },
});

export const { setRegion } = regionStore.actions;
