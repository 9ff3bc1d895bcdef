// The dictation controller's links to this page: native events and commands, the settings and
// user files, the back end, analytics.
import { listen, listenBytes } from "../../platform/bridge";
import { emit } from "../../platform/event";
import { IpcCommand, invokeCommand } from "../../platform/ipc";
import { appStore } from "../../state/store";
import { getPlatformName } from "../../utils/platformName";
import { regionalApi, type SmartFormatArgs } from "../api/regionalApi";
import { getSelectedOrganizationId } from "../auth/identity";
import { withDefaultContext } from "../settings/context";
import { loadDesktopAppSettings } from "../settings/desktopAppSettings";
import { getFromUserStore } from "../settings/stores";
import type { TextStyleRecord } from "../settings/textStyles";
import { pageSpeechClient } from "../stt/pageDependencies";
import { AnalyticsEvent, trackEvent } from "../telemetry/analytics";
import { reportUserActive } from "../telemetry/userActive";
import { notifyError } from "../../components/notifications";
import type { DictationDependencies } from "./DictationController";
import type { RestyleDependencies } from "./restyleDictation";

const ANALYTICS = {
  start_recording: AnalyticsEvent.RECORDING_START,
  finish_recording: AnalyticsEvent.RECORDING_FINISH,
  restyle_recording: AnalyticsEvent.RESTYLE_RECORDING,
} as const;

/** What the controller and the restyle share: everything but the speech client. */
function pageServices(): Omit<DictationDependencies, "speech"> {
  return {
    listen: (event, handler) => listen(event, ({ payload }) => handler(payload)),
    listenBytes: (event, handler) => listenBytes(event, ({ payload }) => handler(payload)),
    emit,
    selectedOrganizationId: () => getSelectedOrganizationId(),
    loadSettings: loadDesktopAppSettings,
    getUserStoreValue: (key) => getFromUserStore(key),
    getTextStyle: (id) => invokeCommand<TextStyleRecord>(IpcCommand.GET_TEXT_STYLE, { id }),
    finishTranscription: (args) => invokeCommand(IpcCommand.FINISH_TRANSCRIPTION, args),
    // Untracked: the request cache would keep every answer (the dictated text) for the life of
    // the window; the caller has the answer, and nothing reads it from the cache.
    logUsage: (body) => appStore.dispatch(regionalApi.endpoints.logUsage.initiate(body, { track: false })).unwrap(),
    // A built-in style sends no custom prompt, a restyle no target application.
    smartFormat: (body) =>
      appStore
        .dispatch(regionalApi.endpoints.smartFormat.initiate(body as SmartFormatArgs, { track: false }))
        .unwrap()
        .then((answer) => {
          if (typeof answer?.formatted_text !== "string") throw new Error("formatting answer without formatted_text");
          return answer.formatted_text;
        }),
    platformName: getPlatformName,
    withDefaultContext,
    track: (event, organizationId, properties) => trackEvent(ANALYTICS[event], { organizationId: organizationId ?? "" }, properties),
    reportUserActive: (record) => void reportUserActive(record),
  };
}

export function pageDictationDependencies(): DictationDependencies {
  return { speech: pageSpeechClient(), ...pageServices() };
}

export function pageRestyleDependencies(): RestyleDependencies {
  return { ...pageServices(), notifyError };
}
