// Bug reports go straight to the error-report service as user feedback, through the shell's
// HTTP facility.
import { settings } from "../../config/settings";
import { fetch as nativeFetch } from "../../platform/http";

export interface ErrorReportAddress {
  dsn: string;
  publicKey: string;
  host: string;
  projectNumber: string;
  /** Envelope endpoint without its query (safe to log). */
  endpointBase: string;
  endpoint: string;
}

export function parseErrorReportAddress(dsn: string): ErrorReportAddress {
  const match = /^(https?):\/\/([^@]+)@([^/]+)\/(\d+)$/.exec(dsn);
  if (!match) throw new Error("Invalid DSN");
  const [, scheme, publicKey, host, projectNumber] = match;
  // The scheme follows the address: a loopback stand-in in tests is plain HTTP.
  const endpointBase = `${scheme}://${host}/api/${projectNumber}/envelope/`;
  return {
    dsn,
    publicKey,
    host,
    projectNumber,
    endpointBase,
    endpoint: `${endpointBase}?sentry_key=${encodeURIComponent(publicKey)}&sentry_version=7`,
  };
}

export interface BugReport {
  name: string;
  email: string;
  message: string;
  associatedEventId?: string;
}

function newEventId(): string {
  return crypto.randomUUID().replace(/-/g, "");
}

/** The three lines of a feedback envelope; the first and third carry the same event id. */
export function buildFeedbackEnvelope(report: BugReport, dsn: string, eventId: string, now: Date): string[] {
  const feedback: Record<string, string> = { contact_email: report.email, message: report.message, name: report.name };
  if (report.associatedEventId) feedback.associated_event_id = report.associatedEventId;
  return [
    JSON.stringify({ event_id: eventId, sent_at: now.toISOString(), dsn }),
    JSON.stringify({ type: "feedback" }),
    JSON.stringify({
      contexts: { feedback },
      timestamp: now.getTime() / 1000,
      event_id: eventId,
      platform: "javascript",
      environment: "production",
      type: "feedback",
    }),
  ];
}

let address: ErrorReportAddress | undefined;
function configuredAddress(): ErrorReportAddress {
  address ??= parseErrorReportAddress(settings.errorReportDsn);
  return address;
}

/** Posts the report; resolves its event id, rejects with "Failed to send feedback: STATUS TEXT". */
export async function sendBugReport(report: BugReport): Promise<string> {
  const target = configuredAddress();
  const eventId = newEventId();
  const [header, itemHeader, item] = buildFeedbackEnvelope(report, target.dsn, eventId, new Date());
  console.log("Sending feedback envelope to:", target.endpointBase);
  console.log("Envelope:", `${itemHeader}\n${item}`);
  const response = await nativeFetch(target.endpoint, { method: "POST", body: [header, itemHeader, item].join("\n") });
  const text = await response.text();
  console.log("Feedback response:", response.status, text);
  if (!response.ok) throw new Error(`Failed to send feedback: ${response.status} ${text}`);
  return eventId;
}
