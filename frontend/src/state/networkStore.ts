import { createSlice, type PayloadAction } from "@reduxjs/toolkit";

export const networkStore = createSlice({
  name: "networkStore",
  initialState: { isOnline: true },
  reducers: {
    setOnlineStatus(state, action: PayloadAction<boolean>) {
      state.isOnline = action.payload;
    },
  },
});

export const { setOnlineStatus } = networkStore.actions;
