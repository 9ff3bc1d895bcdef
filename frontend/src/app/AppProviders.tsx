// What sits around the root component: state container, theme, error boundary, notifications.
import { MantineProvider } from "@mantine/core";
import type { ReactNode } from "react";
import { Provider } from "react-redux";
import type { AppStore } from "../state/store";
import { AppErrorBoundary } from "./AppErrorBoundary";
import { AppServicesContext, type AppServices } from "./appServices";
import { loadable, useLoaded } from "./loadable";
import { appTheme, cssVariablesResolver } from "./theme";

// The notification stack and its transitions are a script of their own, fetched while the first
// screen is drawn: nothing is shown in it that early, and a notification raised before it is in
// waits in the notification store and shows when it mounts. It mounts as soon as its code is in,
// not behind a suspense boundary: React reveals one no sooner than 300 ms after its fallback, and
// the stack's element then went into the document after the sign-in screen was drawn, which drew
// the whole window once more.
const NotificationStack = loadable(() => import("./NotificationStack"));

function NotificationStackWhenLoaded() {
  return useLoaded(NotificationStack) ? <NotificationStack /> : null;
}

export function AppProviders({ store, services, children }: { store: AppStore; services: AppServices; children: ReactNode }) {
  return (
    <Provider store={store}>
      <MantineProvider theme={appTheme} cssVariablesResolver={cssVariablesResolver} forceColorScheme="light">
        <AppServicesContext.Provider value={services}>
          <AppErrorBoundary>
            <NotificationStackWhenLoaded />
            {children}
          </AppErrorBoundary>
        </AppServicesContext.Provider>
      </MantineProvider>
    </Provider>
  );
}
