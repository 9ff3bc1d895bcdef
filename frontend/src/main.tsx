// Page start-up, in this order: the application version is asked for, the error-report client,
// console forwarding and analytics are set up, the date library gets its extensions, then the
// interface renders.
import "@mantine/core/styles.css";
import "@mantine/notifications/styles.css";
import "./styles/fonts.css";
import dayjs from "dayjs";
import isToday from "dayjs/plugin/isToday";
import isYesterday from "dayjs/plugin/isYesterday";
import { StrictMode } from "react";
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
void initAnalytics();
dayjs.extend(isToday);
dayjs.extend(isYesterday);
void initI18n();
// The overlay may start after the organization was announced; it asks, this window answers.
if (windowLabel() !== null && windowLabel() !== OVERLAY_LABEL) void answerOrganizationRequests(appStore).catch(() => {});

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AppProviders store={appStore} services={completeRegistry(appServices)}>
      <AppRoot />
    </AppProviders>
  </StrictMode>,
);
