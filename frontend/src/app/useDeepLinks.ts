// Hands "quorel:" URLs (those the program was started with and those opened later) to their
// handler, bringing this window to the front first.
import { useEffect } from "react";
import { getCurrent, onOpenUrl } from "../platform/deepLink";
import { getCurrentWindow } from "../platform/window";
import { redactText } from "../utils/redact";
import { OVERLAY_LABEL } from "./screenChoice";

export function useDeepLinks(label: string | null, handle: ((url: string) => Promise<void> | void) | undefined): void {
  useEffect(() => {
    if (label === OVERLAY_LABEL) {
      console.log("Skipping deep link registration for overlay window");
      return;
    }
    if (label === null) return;
    console.log("Registering deep link handlers for main window");
    let live = true;
    let unlisten: (() => void) | undefined;

    const run = async (urls: string[] | null) => {
      for (const url of urls ?? []) {
        // The query may carry a sign-in code: only the part before it is logged.
        console.log("Received deep link", url.split("?")[0]);
        const win = getCurrentWindow();
        try {
          await win?.show();
          await win?.setFocus();
        } catch (error) {
          console.warn("Could not bring the window to the front:", error);
        }
        try {
          await handle?.(url);
        } catch (error) {
          console.error("Failed to handle deep link:", redactText(url), error);
        }
      }
    };

    getCurrent().then(
      (urls) => {
        if (urls?.length) console.log("Found initial deep link URL(s)", urls.length);
        return run(urls);
      },
      (error) => console.error("Failed to get initial deep link URL", error),
    );
    onOpenUrl((urls) => void run(urls)).then(
      (fn) => (live ? (unlisten = fn) : fn()),
      (error) => console.error("Failed to listen for deep links:", error),
    );
    return () => {
      live = false;
      unlisten?.();
    };
  }, [label, handle]);
}
