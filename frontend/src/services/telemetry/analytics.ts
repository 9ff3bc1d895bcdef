// Product analytics. The client sends nothing by itself: every event is an explicit call below,
// through the page's own networking.
import type { PostHog } from "posthog-js";
import { settings } from "../../config/settings";
import type { Membership } from "../../state/types";
import { getAppVersion } from "../../utils/appVersion";
import { userType } from "./userType";

export const AnalyticsEvent = {
  PAGE_VIEW: "pageview",
  ORGANIZATION_CHANGE: "organization_change",
  APP_INSTALL: "app_install",
  APP_UPDATE: "app_update",
  ONBOARDING_QUESTIONNAIRE_SUBMIT: "onboarding_questionnaire_submit",
  ONBOARDING_FINISH: "onboarding_finish",
  REPEAT_ONBOARDING_CLICK: "repeat_onboarding_click",
  LANGUAGE_SELECT: "language_select",
  DICTIONARY_TERM_ADD: "dictionary_term_add",
  DICTIONARY_CONTEXT_CHANGE: "dictionary_context_change",
  SELECT_TEXT_STYLE: "select_text_style",
  RECORDING_START: "start_recording",
  RECORDING_FINISH: "finish_recording",
  RESTYLE_RECORDING: "restyle_recording",
  START_RECORDING_SESSION: "start_recording_session",
  PAUSE_RECORDING_SESSION: "pause_recording_session",
  RESUME_RECORDING_SESSION: "resume_recording_session",
  DELETE_RECORDING_SESSION: "delete_recording_session",
  SAVE_RECORDING_SESSION: "save_recording_session",
  UPLOAD_FILE_START: "upload_file_start",
  UPLOAD_FILE: "upload_file",
  COPY_TRANSCRIPTION_TEXT: "copy_transcription_text",
  DOWNLOAD_TRANSCRIPT: "download_transcript",
  SHARE_TRANSCRIPTION: "share_transcription",
  PROJECT_CREATED: "project_created",
  FEEDBACK_OPEN: "feedback_open",
  FEEDBACK_SUBMIT: "feedback_submit",
  FEEDBACK_REFUSE: "feedback_refuse",
  USER_ACTIVE: "user_active",
} as const;
export type AnalyticsEvent = (typeof AnalyticsEvent)[keyof typeof AnalyticsEvent];

export interface AnalyticsContext {
  organizationId?: string | null;
  membership?: Membership | null;
}

// The client is loaded after the first screen renders, to keep it out of the first download;
// events raised before it is ready wait in this queue (bounded: a client that never loads
// must not grow it for ever).
let client: PostHog | undefined;
const waiting: Array<(client: PostHog) => void> = [];
const MAX_WAITING = 200;

function withClient(use: (client: PostHog) => void): void {
  const run = (c: PostHog) => {
    try {
      use(c);
    } catch (error) {
      console.error("[ANALYTICS]:", error);
    }
  };
  if (client) run(client);
  else if (waiting.length < MAX_WAITING) waiting.push(run);
}

let loading: Promise<void> | undefined;

/** Loads and configures the client; later calls share the first load. */
export function initAnalytics(): Promise<void> {
  loading ??= loadClient();
  return loading;
}

async function loadClient(): Promise<void> {
  try {
    const { default: posthog } = await import("posthog-js");
    configure(posthog);
    client = posthog;
    for (const use of waiting.splice(0)) use(posthog);
  } catch (error) {
    console.error("[ANALYTICS]:", error);
  }
}

function configure(posthog: PostHog): void {
  posthog.init(settings.analyticsKey, {
    api_host: settings.analyticsHost,
    // Enabled but with empty allow-lists, so it records nothing.
    autocapture: { element_allowlist: [], dom_event_allowlist: [] },
    capture_pageview: false,
    capture_pageleave: false,
    capture_performance: false,
    disable_session_recording: true,
    capture_heatmaps: false,
    capture_dead_clicks: false,
    capture_exceptions: false,
    rageclick: false,
    disable_surveys: true,
    disable_product_tours: true,
    disable_web_experiments: true,
    disable_external_dependency_loading: true,
    // Nor does it ask the service for its remote settings and flags at start: nothing here reads
    // a flag and every setting is given above. Their answer made the window draw itself once more
    // a few hundred ms after the first screen.
    advanced_disable_flags: true,
  });
  posthog.register({ source: "desktop" });
}

/** Sends "desktop_" + name with the common properties; failures are logged, never thrown. */
export function trackEvent(name: AnalyticsEvent, context: AnalyticsContext, properties: Record<string, unknown> = {}): void {
  try {
    const version = getAppVersion();
    const all = {
      ...properties,
      organizationId: context.organizationId ?? "",
      userType: userType(context.membership),
      ...(version !== undefined ? { $app_version: version } : {}),
    };
    withClient((c) => c.capture(`desktop_${name}`, all));
  } catch (error) {
    console.error("[ANALYTICS]:", error);
  }
}

/** The signed-in user becomes the analytics identity. */
export function identifyUser(userId: string, email: string): void {
  withClient((c) => c.identify(userId, { email }));
}

export function resetAnalyticsIdentity(): void {
  withClient((c) => c.reset());
}
