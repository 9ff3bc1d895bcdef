// Page start-up of the "overlay" window, its own small entry: the error-report client, console
// forwarding and analytics are set up, then the dictation overlay renders. It loads the
// dictation controller, its view and what they import, never the settings pages. The window is
// click-through and never focused, so it has no crash screen or notifications: an error is
// reported and the overlay draws nothing.
// Only the styles of the components the overlay draws, not the whole library's.
// Before React: its scheduler picks how to post its tasks when it loads.
import "./app/taskQueue";
import "@mantine/core/styles/baseline.css";
import "@mantine/core/styles/default-css-variables.css";
import "@mantine/core/styles/global.css";
import "@mantine/core/styles/Loader.css";
import "@mantine/core/styles/VisuallyHidden.css";
import "./styles/fonts.css";
import { MantineProvider } from "@mantine/core";
import { ErrorBoundary } from "@sentry/react";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { Provider } from "react-redux";
import { AppServicesContext } from "./app/appServices";
import { appTheme, cssVariablesResolver } from "./app/theme";
import OverlayView from "./pages/overlay/OverlayView";
import { initAnalytics } from "./services/telemetry/analytics";
import { initErrorReports } from "./services/telemetry/errorReports";
import { appStore } from "./state/store";
import { requestAppVersion } from "./utils/appVersion";
import { forwardConsole } from "./utils/forwardConsole";

void requestAppVersion();
initErrorReports();
forwardConsole();
void initAnalytics();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Provider store={appStore}>
      <MantineProvider theme={appTheme} cssVariablesResolver={cssVariablesResolver} forceColorScheme="light">
        {/* The overlay needs none of the features' services. */}
        <AppServicesContext.Provider value={{}}>
          <ErrorBoundary fallback={<></>}>
            <OverlayView />
          </ErrorBoundary>
        </AppServicesContext.Provider>
      </MantineProvider>
    </Provider>
  </StrictMode>,
);
