// Page start-up, in this order: the application version is asked for, the error-report client
// and console forwarding are set up, the date library gets its extensions, then the interface
// renders; analytics loads once the first screen is in the document.
import "@mantine/core/styles.css";
import "@mantine/notifications/styles.css";
import "./styles/fonts.css";
import dayjs from "dayjs";
import isToday from "dayjs/plugin/isToday";
import isYesterday from "dayjs/plugin/isYesterday";
import { StrictMode, useEffect } from "react";
import { createRoot } from "react-dom/client";
import { AppProviders } from "./app/AppProviders";
import { AppRoot } from "./app/AppRoot";
import { initI18n } from "./app/i18n";
import { completeRegistry } from "./app/appServices";
import { appServices } from "./app/services";
import { OVERLAY_LABEL } from "./app/screenChoice";
import { windowLabel } from "./platform/bridge";
import { answerOrganizationRequests } from "./services/dictation/organizationSync";
import { initAnalytics } from "./services/telemetry/analytics";
import { initErrorReports } from "./services/telemetry/errorReports";
import { appStore } from "./state/store";
import { requestAppVersion } from "./utils/appVersion";
import { forwardConsole } from "./utils/forwardConsole";

void requestAppVersion();
initErrorReports();
forwardConsole();
dayjs.extend(isToday);
dayjs.extend(isYesterday);
void initI18n();
// The overlay may start after the organization was announced; it asks, this window answers.
if (windowLabel() !== null && windowLabel() !== OVERLAY_LABEL) void answerOrganizationRequests(appStore).catch(() => {});

// The analytics client is a large script of its own: it is fetched once the first screen is in
// the document, so that parsing it does not hold that screen up (events raised before then wait
// for it).
function AnalyticsAfterFirstScreen() {
  useEffect(() => void initAnalytics(), []);
  return null;
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AppProviders store={appStore} services={completeRegistry(appServices)}>
      <AppRoot />
    </AppProviders>
    <AnalyticsAfterFirstScreen />
  </StrictMode>,
);
