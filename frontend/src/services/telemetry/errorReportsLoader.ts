// The error-report client is a large script of its own: it is fetched and started once the first
// screen is in the document, so that parsing it does not hold that screen up. The page's uncaught
// errors from before then are held and reported when it starts, as the client would have
// reported them; reports asked for meanwhile wait for it (and are dropped if it never loads).
import type { ErrorReportContext } from "./errorReports";

type Client = typeof import("./errorReports");

interface HeldError {
  error: unknown;
  kind: "onerror" | "onunhandledrejection";
}

const held: HeldError[] = [];
let client: Promise<Client> | null = null;
let clientStarted: (reports: Client) => void = () => {};
const started = new Promise<Client>((resolve) => (clientStarted = resolve));

function holdError(event: ErrorEvent): void {
  held.push({ error: event.error ?? event.message, kind: "onerror" });
}

function holdRejection(event: PromiseRejectionEvent): void {
  held.push({ error: event.reason, kind: "onunhandledrejection" });
}

/** Keeps the page's uncaught errors until the client starts. */
export function holdEarlyErrors(): void {
  window.addEventListener("error", holdError);
  window.addEventListener("unhandledrejection", holdRejection);
}

function stopHolding(): void {
  window.removeEventListener("error", holdError);
  window.removeEventListener("unhandledrejection", holdRejection);
}

/** Loads and starts the client (once), then reports what was held. */
export function startErrorReports(): Promise<Client> {
  client ??= import("./errorReports").then(
    (reports) => {
      reports.initErrorReports();
      stopHolding();
      for (const { error, kind } of held.splice(0)) reports.reportUncaught(error, kind);
      clientStarted(reports);
      return reports;
    },
    (error: unknown) => {
      stopHolding();
      held.length = 0;
      throw error;
    },
  );
  return client;
}

function whenStarted(report: (reports: Client) => void): void {
  void started.then(report);
}

export function reportException(error: unknown, context?: ErrorReportContext): void {
  whenStarted((reports) => reports.reportException(error, context));
}

/** A rendering failure caught by an error boundary: handled, with the component stack. */
export function reportRenderError(error: unknown, componentStack: string): void {
  whenStarted((reports) => reports.reportRenderError(error, componentStack));
}
