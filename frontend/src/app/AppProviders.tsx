// What sits around the root component: state container, theme, error boundary, notifications.
import { MantineProvider } from "@mantine/core";
import { lazy, Suspense, type ReactNode } from "react";
import { Provider } from "react-redux";
import type { AppStore } from "../state/store";
import { AppErrorBoundary } from "./AppErrorBoundary";
import { AppServicesContext, type AppServices } from "./appServices";
import { appTheme, cssVariablesResolver } from "./theme";

// The notification stack and its transitions are a script of their own, fetched while the first
// screen is drawn: nothing is shown in it that early, and a notification raised before it is in
// waits in the notification store and shows when it mounts.
const NotificationStack = lazy(() => import("./NotificationStack"));

export function AppProviders({ store, services, children }: { store: AppStore; services: AppServices; children: ReactNode }) {
  return (
    <Provider store={store}>
      <MantineProvider theme={appTheme} cssVariablesResolver={cssVariablesResolver} forceColorScheme="light">
        <AppServicesContext.Provider value={services}>
          <AppErrorBoundary>
            <Suspense fallback={null}>
              <NotificationStack />
            </Suspense>
            {children}
          </AppErrorBoundary>
        </AppServicesContext.Provider>
      </MantineProvider>
    </Provider>
  );
}
