import { createSlice, type PayloadAction } from "@reduxjs/toolkit";
import type { UserInfo } from "./types";

interface UserState {
  isOnboarding: boolean;
  isTalveraOnboarding: boolean;
  isTranslatorOnboarding: boolean;
  isVoiceTypingOnboarding: boolean;
  info: UserInfo | null;
  selectedOrganizationId: string | null;
}

const initialState: UserState = {
  isOnboarding: false,
  isTalveraOnboarding: false,
  isTranslatorOnboarding: false,
  isVoiceTypingOnboarding: false,
  info: null,
  selectedOrganizationId: null,
};

export const userStore = createSlice({
  name: "userStore",
  initialState,
  reducers: {
    setSelectedOrganizationId(state, action: PayloadAction<string | null>) {
      state.selectedOrganizationId = action.payload;
    },
    setIsOnboarding(state, action: PayloadAction<boolean>) {
      state.isOnboarding = action.payload;
    },
    setIsTalveraOnboarding(state, action: PayloadAction<boolean>) {
      state.isTalveraOnboarding = action.payload;
    },
    setIsTranslatorOnboarding(state, action: PayloadAction<boolean>) {
      state.isTranslatorOnboarding = action.payload;
    },
    setIsVoiceTypingOnboarding(state, action: PayloadAction<boolean>) {
      state.isVoiceTypingOnboarding = action.payload;
    },
    setUserInfo(state, action: PayloadAction<UserInfo | null>) {
      state.info = action.payload;
    },
  },
});

export const {
  setSelectedOrganizationId,
  setIsOnboarding,
  setIsTalveraOnboarding,
  setIsTranslatorOnboarding,
  setIsVoiceTypingOnboarding,
  setUserInfo,
} = userStore.actions;
