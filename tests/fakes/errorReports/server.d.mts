// Types of the stand-in for TypeScript tests that start it in-process.
export interface ReceivedEnvelope {
  project: string;
  publicKey: string;
  header: unknown;
  items: { header: unknown; payload: unknown }[];
}

export interface ErrorReportService {
  url: string;
  port: number;
  dsn: string;
  envelopes: ReceivedEnvelope[];
  feedback(): unknown[];
  fail(status: number | null): void;
  close(): Promise<void>;
}

export function startErrorReports(options?: { port?: number; host?: string; publicKey?: string }): Promise<ErrorReportService>;
