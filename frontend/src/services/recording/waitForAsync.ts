// Waiting for the back end's final transcription: a long poll repeated 5000 ms after each 408
// (the server's own time-out), until it answers or fails, or the waiter is cancelled.
export const WAIT_RETRY_MS = 5000;

export interface WaitOptions {
  id: string;
  /** One long poll; rejects with {status} on an error answer. */
  request(id: string): Promise<unknown>;
  onComplete(): unknown;
  onError(error: unknown): unknown;
  /** False once the page that waits has gone: nothing is called after that. */
  isActive(): boolean;
  delay?(ms: number): Promise<void>;
}

const statusOf = (error: unknown) => (error && typeof error === "object" && "status" in error ? (error as { status: unknown }).status : undefined);
const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export async function waitForAsyncCompletion({ id, request, onComplete, onError, isActive, delay = sleep }: WaitOptions): Promise<void> {
  while (isActive()) {
    console.log("[useWaitForAsyncCompleted] Waiting for async transcription to complete...", id);
    let error: unknown = null;
    try {
      await request(id);
    } catch (caught) {
      error = caught ?? new Error("wait failed");
    }
    if (!isActive()) return;
    if (!error) {
      console.log("[useWaitForAsyncCompleted] wait for async transcription status", null);
      void onComplete();
      return;
    }
    if (statusOf(error) === 408) {
      await delay(WAIT_RETRY_MS);
      continue;
    }
    console.error("[useWaitForAsyncCompleted] wait for async transcription status", error);
    void onError(error);
    return;
  }
}
