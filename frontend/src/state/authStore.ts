import { createSlice, type PayloadAction } from "@reduxjs/toolkit";

export type AuthStatus = "unauthenticated" | "authenticated";

export const authStore = createSlice({
  name: "authStore",
  initialState: { authStatus: "unauthenticated" as AuthStatus },
  reducers: {
    setAuthStatus(state, action: PayloadAction<AuthStatus>) {
      state.authStatus = action.payload;
    },
  },
});

export const { setAuthStatus } = authStore.actions;
