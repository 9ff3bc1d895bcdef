// Types of the stand-in for TypeScript tests that start it in-process.
export interface RecordedRequest {
  origin: "global" | "regional";
  method: string;
  path: string;
  query: string;
  headers: Record<string, string>;
  body: unknown;
  user: string | null;
  status: number | null;
  time: number;
}

export interface Knob {
  match: { origin?: "global" | "regional"; method?: string; path: string };
  answer: { status?: number; json?: unknown; html?: string; text?: string; malformedJson?: boolean; delayMs?: number; hang?: boolean; reset?: boolean };
  times?: number;
}

export interface StoredObject {
  key: string;
  path: string;
  size: number;
  filename: string;
  fields: Record<string, string>;
  at: string;
}

export class FakeBackend {
  readonly origins: { global: string; regional: string };
  requests: RecordedRequest[];
  config: Record<string, unknown>;
  data: Record<string, unknown>;
  /** Uploaded objects of the storage receiver. */
  storage: { get(key: string): StoredObject | null; list(): StoredObject[] };
  addKnob(knob: Knob): number;
  reset(): void;
  refuse(origin: "global" | "regional"): Promise<void>;
  open(origin: "global" | "regional", port?: number): Promise<void>;
  close(): Promise<void>;
}

export function startBackend(options?: { ports?: { global?: number; regional?: number }; data?: unknown; config?: Record<string, unknown>; quiet?: boolean }): Promise<FakeBackend>;
