// Page start-up, in this order: the application version is asked for, uncaught errors are held
// for the error-report client, console forwarding is set up, the date library gets its
// extensions, then the first screen renders at once. Once it is up, the sign-in screen's texts and
// the typeface's weights are fetched during the session restore (see prepareNextScreen); the
// error-report and analytics clients and the other screens' code load once the next screen is up
// and has drawn what it fetched (see markNextScreenShown).
// Before React: its scheduler picks how to post its tasks when it loads.
import "./app/taskQueue";
import "@mantine/core/styles.css";
import "@mantine/notifications/styles.css";
import "./styles/fonts.css";
import "./app/laterScreenStyles";
import dayjs from "dayjs";
import isToday from "dayjs/plugin/isToday";
import isYesterday from "dayjs/plugin/isYesterday";
import { StrictMode, useEffect } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { AppProviders } from "./app/AppProviders";
import { AppRoot } from "./app/AppRoot";
import { prepareNextScreen, preloadNextScreens, whenNextScreenSettled } from "./app/screenModules";
import { startTranslations } from "./app/translations";
import { completeRegistry } from "./app/appServices";
import { appServices } from "./app/services";
import { OVERLAY_LABEL } from "./app/screenChoice";
import { holdFirstScreenSignal, windowLabel } from "./platform/bridge";
import { answerOrganizationRequests } from "./services/dictation/organizationSync";
import { initAnalytics } from "./services/telemetry/analytics";
import { holdEarlyErrors, startErrorReports } from "./services/telemetry/errorReportsLoader";
import { appStore } from "./state/store";
import { requestAppVersion } from "./utils/appVersion";
import { afterPageLoad } from "./utils/afterPageLoad";
import { forwardConsole } from "./utils/forwardConsole";

// Start-up milestones for the benchmarks (bench/shell): every module of the first screen has run.
performance.mark("quorel:modules");
void requestAppVersion();
holdEarlyErrors();
forwardConsole();
dayjs.extend(isToday);
dayjs.extend(isYesterday);
// The overlay may start after the organization was announced; it asks, this window answers.
if (windowLabel() !== null && windowLabel() !== OVERLAY_LABEL) void answerOrganizationRequests(appStore).catch(() => {});
// The loading screen is a placeholder: the overlay's page (in the same web process) starts loading
// once the screen after it is up and has drawn its data (see markNextScreenShown), so that it does
// not compete with that screen's code, texts, pictures and first calls.
holdFirstScreenSignal();

// The analytics and error-report clients and the code of the other screens are large scripts of
// their own (the analytics client alone holds the page's thread some 100 ms): they are fetched
// once the page has loaded and the screen after the loading screen is up with its data, so that
// parsing them holds up neither screen (what is raised before then waits for them). The next
// screen fetches its own code (and the translations, if it shows texts) when it is chosen.
const NEXT_SCREEN_LIMIT_MS = 5000;

function startLaterScripts(): void {
  preloadNextScreens();
  startTranslations().catch((error: unknown) => console.error("[I18N] The translations did not load:", error));
  startErrorReports().catch((error: unknown) => console.error("[ErrorReports] The error-report client did not load:", error));
  void initAnalytics();
}

function LaterScriptsAfterFirstScreen() {
  useEffect(() => {
    performance.mark("quorel:first-commit");
    if (windowLabel() !== OVERLAY_LABEL) prepareNextScreen();
    let live = true;
    const stop = afterPageLoad(() => void whenNextScreenSettled(NEXT_SCREEN_LIMIT_MS).then(() => live && startLaterScripts()));
    return () => {
      live = false;
      stop();
    };
  }, []);
  return null;
}

// Rendered at once rather than in a task of its own: that task would wait behind the page's
// load events and other tasks before the first screen appears.
const root = createRoot(document.getElementById("root")!);
flushSync(() =>
  root.render(
    <StrictMode>
      <AppProviders store={appStore} services={completeRegistry(appServices)}>
        <AppRoot />
      </AppProviders>
      <LaterScriptsAfterFirstScreen />
    </StrictMode>,
  ),
);
