// Time limits of the save road's requests. A small JSON request that has not answered within
// JSON_REQUEST_TIMEOUT_MS is given up (and cancelled when it can be), so a back end that hangs
// leaves the page waiting no longer than that; the recording stays where it was. The upload of
// the file itself has no total limit (its length depends on the network): the native upload gives
// up after a time without progress instead.
export const JSON_REQUEST_TIMEOUT_MS = 30_000;

export class TimeoutError extends Error {
  constructor(what: string, ms: number) {
    super(`${what} did not answer within ${Math.round(ms / 1000)} s`);
    this.name = "TimeoutError";
  }
}

export const isTimeout = (error: unknown): error is TimeoutError => error instanceof TimeoutError;

/**
 * Runs `work` with a signal that aborts after `ms`; rejects with a TimeoutError then, whether or
 * not the work heeds the signal.
 */
export function withDeadline<T>(what: string, work: (signal: AbortSignal) => Promise<T>, ms = JSON_REQUEST_TIMEOUT_MS): Promise<T> {
  const controller = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const expired = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      const error = new TimeoutError(what, ms);
      controller.abort(error);
      reject(error);
    }, ms);
  });
  return Promise.race([work(controller.signal), expired]).finally(() => clearTimeout(timer));
}
