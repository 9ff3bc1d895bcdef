// What sits around the root component: state container, theme, error boundary, notifications.
import { MantineProvider } from "@mantine/core";
import { Notifications } from "@mantine/notifications";
import type { ReactNode } from "react";
import { Provider } from "react-redux";
import { NOTIFICATION_PROPS } from "../components/notifications";
import type { AppStore } from "../state/store";
import { AppErrorBoundary } from "./AppErrorBoundary";
import { AppServicesContext, type AppServices } from "./appServices";
import { appTheme, cssVariablesResolver } from "./theme";

export function AppProviders({ store, services, children }: { store: AppStore; services: AppServices; children: ReactNode }) {
  return (
    <Provider store={store}>
      <MantineProvider theme={appTheme} cssVariablesResolver={cssVariablesResolver} forceColorScheme="light">
        <AppServicesContext.Provider value={services}>
          <AppErrorBoundary>
            <Notifications {...NOTIFICATION_PROPS} />
            {children}
          </AppErrorBoundary>
        </AppServicesContext.Provider>
      </MantineProvider>
    </Provider>
  );
}
