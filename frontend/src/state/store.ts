// The state container of one window.
import { combineReducers, configureStore } from "@reduxjs/toolkit";
import { endRejectedSession } from "../services/auth/logout";
import { setSessionEnder } from "../services/auth/sessionEnd";
import { globalApi, regionalApi } from "./api";
import { apiErrorMiddleware } from "./apiErrorMiddleware";
import { authStore } from "./authStore";
import { networkStore } from "./networkStore";
import { regionStore } from "./regionStore";
import { transcriptionAnalysisStore } from "./transcriptionAnalysisStore";
import { uiSettings } from "./uiSettings";
import { userStore } from "./userStore";

const rootReducer = combineReducers({
  [globalApi.reducerPath]: globalApi.reducer,
  [regionalApi.reducerPath]: regionalApi.reducer,
  auth: authStore.reducer,
  user: userStore.reducer,
  region: regionStore.reducer,
  transcriptionAnalysis: transcriptionAnalysisStore.reducer,
  network: networkStore.reducer,
  uiSettings: uiSettings.reducer,
});

export type RootState = ReturnType<typeof rootReducer>;

// The request layer reports a rejected answer (see sessionEnd); the session layer's logout ends
// the session of the window whose request it was.
setSessionEnder(endRejectedSession);

export function makeStore(preloadedState?: Partial<RootState>) {
  return configureStore({
    reducer: rootReducer,
    preloadedState,
    middleware: (getDefault) =>
      getDefault({ serializableCheck: false }).concat(globalApi.middleware, regionalApi.middleware, apiErrorMiddleware),
    // Subscribers hear of a burst of changes at the end of the current task rather than at the
    // next animation frame: an answer reaches the screen without waiting for a frame (which a
    // busy or hidden window may hold back for a long while).
    enhancers: (getDefault) => getDefault({ autoBatch: { type: "tick" } }),
  });
}

export type AppStore = ReturnType<typeof makeStore>;
export type AppDispatch = AppStore["dispatch"];

/** This window's container, created when the page loads. */
export const appStore = makeStore();
