// Error reports of the page. The client reports uncaught errors and unhandled rejections by
// itself; every envelope and breadcrumb it makes is handed to the native error-reporting client,
// which sends it within its own scope (release, native breadcrumbs).
import * as Sentry from "@sentry/react";
import type { Breadcrumb, BrowserOptions, ErrorEvent } from "@sentry/react";
import { addBreadcrumb as nativeBreadcrumb, sendEnvelope, type NativeBreadcrumb } from "../../platform/errorReport";
import { sanitize } from "../../utils/redact";

// Nothing is ever sent to this address: the transport below hands every envelope to the native side.
const PLACEHOLDER_DSN = "https://00000000000000000000000000000000@localhost/0";

// On until a hand-over to the native side fails; then off for the rest of the page's life.
let bridgeOn = true;

export const isErrorReportBridgeOn = () => bridgeOn;

function switchOff(what: string, error: unknown): void {
  if (!bridgeOn) return;
  bridgeOn = false;
  console.error(`[ErrorReports] Could not send ${what} to the native side; error reports are off for this page:`, error);
}

function bytesToText(body: string | Uint8Array): string {
  return typeof body === "string" ? body : new TextDecoder().decode(body);
}

/** Always tells the client the send worked; a failed hand-over switches the bridge off. */
type TransportFactory = NonNullable<BrowserOptions["transport"]>;

export const makeBridgeTransport: TransportFactory = (options) => {
  return Sentry.createTransport(options, async (request) => {
    if (bridgeOn) {
      try {
        await sendEnvelope(bytesToText(request.body));
      } catch (error) {
        switchOff("an error-report envelope", error);
      }
    }
    return { statusCode: 200 };
  });
};

/** Whether a breadcrumb's URL is one of the page's own calls into the shell. */
export function isShellCallUrl(url: string): boolean {
  if (url.startsWith("ipc://")) return true;
  try {
    const parsed = new URL(url);
    return (parsed.protocol === "http:" || parsed.protocol === "https:") && parsed.hostname === "ipc.localhost";
  } catch {
    return false;
  }
}

/** Forwards a breadcrumb (credentials masked) and keeps none in the page's own client. */
export function forwardBreadcrumb(breadcrumb: Breadcrumb): null {
  if (!bridgeOn) return null;
  const url = breadcrumb.data?.url;
  if (typeof url === "string" && isShellCallUrl(url)) return null;
  try {
    nativeBreadcrumb(sanitize(breadcrumb) as NativeBreadcrumb).catch((error) => switchOff("a breadcrumb", error));
  } catch (error) {
    switchOff("a breadcrumb", error);
  }
  return null;
}

// Extra data and contexts come from log calls; mask credentials before the event leaves the page.
function scrubEvent(event: ErrorEvent): ErrorEvent {
  if (event.extra) event.extra = sanitize(event.extra) as typeof event.extra;
  if (event.message) event.message = sanitize(event.message) as string;
  return event;
}

export function initErrorReports(): void {
  Sentry.init({
    dsn: PLACEHOLDER_DSN,
    integrations: (defaults) => defaults.filter((integration) => integration.name !== "BrowserSession"),
    transport: makeBridgeTransport,
    beforeBreadcrumb: forwardBreadcrumb,
    beforeSend: scrubEvent,
    sendClientReports: false,
  });
}

export interface ErrorReportContext {
  extra?: Record<string, unknown>;
  contexts?: Record<string, Record<string, unknown>>;
}

export function reportException(error: unknown, context?: ErrorReportContext): string {
  return Sentry.captureException(error, context);
}

/** An error the page did not catch, reported as the client's own handlers would. */
export function reportUncaught(error: unknown, kind: "onerror" | "onunhandledrejection"): string {
  return Sentry.captureException(error, { mechanism: { type: `auto.browser.global_handlers.${kind}`, handled: false } });
}

/** A rendering failure an error boundary caught and shows: handled, with the component stack. */
export function reportRenderError(error: unknown, componentStack: string): string {
  return Sentry.captureReactException(error, { componentStack }, { mechanism: { handled: true } });
}

export function reportMessage(message: string): string {
  return Sentry.captureMessage(message);
}
