// The speech client's links to this page: the temporary key through the regional back-end API,
// the page's own WebSocket, and the recognition address of the build settings.
import { settings } from "../../config/settings";
import { appStore } from "../../state/store";
import { regionalApi } from "../api/regionalApi";
import { SttWebSocketService, type SttDependencies } from "./SttWebSocketService";

export const RECOGNITION_PATH = "/transcribe-websocket";

export function pageSttDependencies(): SttDependencies {
  return {
    // Always from the network: the endpoint never answers from its cache.
    fetchTemporaryKey: (organizationId) => appStore.dispatch(regionalApi.endpoints.getTemporarySttApiKey.initiate({ organization_id: organizationId ?? "" }, { subscribe: false })).unwrap(),
    createWebSocket: (url) => new WebSocket(url),
    defaultWebSocketUrl: () => `${settings.recognitionUrl.replace(/\/+$/, "")}${RECOGNITION_PATH}`,
    now: () => Date.now(),
  };
}

SttWebSocketService.useDefaultDependencies(pageSttDependencies);

/** This window's speech client, linked to the page. */
export const pageSpeechClient = () => SttWebSocketService.instance;
