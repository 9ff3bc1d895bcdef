// The one callback run when the back end demands a newer version (HTTP 426).

type Handler = () => void;
let handler: Handler | undefined;

export function setForceUpdateHandler(callback: Handler): void {
  handler = callback;
}

export function runForceUpdateHandler(): void {
  if (!handler) {
    console.error("[API] Received 426 but no force update handler is set");
    return;
  }
  handler();
}
