// The full application's start sequence, and the force-update hook every window runs.
import { useEffect, useRef, useState } from "react";
import { listen } from "../platform/event";
import { setForceUpdateHandler } from "../utils/forceUpdate";
import type { AppServices } from "./appServices";
import { useAppDispatch, useAppSelector } from "./hooks";
import { OVERLAY_LABEL } from "./screenChoice";
import { loadStartupFlags } from "./startupFlags";
import { setIsOnboarding, setIsTalveraOnboarding, setIsTranslatorOnboarding, setIsVoiceTypingOnboarding } from "../state/userStore";
import { useDeepLinks } from "./useDeepLinks";

export const FORCE_UPDATE_PATH = "/force-update";
export const CHECK_FOR_UPDATES_EVENT = "check_for_updates";

// Reads the path when a 426 arrives, not when the handler was registered.
export function forceUpdateHandler(): void {
  if (window.location.pathname === FORCE_UPDATE_PATH) {
    console.log("[API] Already in force update state, do nothing");
    return;
  }
  window.location.replace(FORCE_UPDATE_PATH);
}

export function useStartSequence(label: string | null, services: AppServices): { initialised: boolean; flagsLoaded: boolean } {
  const dispatch = useAppDispatch();
  const authStatus = useAppSelector((s) => s.auth.authStatus);
  const userId = useAppSelector((s) => s.user.info?.id ?? null);
  const [initialised, setInitialised] = useState(false);
  const [flagsLoaded, setFlagsLoaded] = useState(false);
  const full = label !== null && label !== OVERLAY_LABEL;

  // 1. Deep links.
  useDeepLinks(label, services.handleDeepLink);

  // 2. Silent update check.
  useEffect(() => {
    if (!full) return;
    services.checkForUpdates?.().catch((error) => console.error("[Updater] Error checking for app updates:", error));
  }, [full, services]);

  // 3. Start at login and the session restore; initialised is set once the restore is over,
  // whatever happens. Only the restore decides the first screen, so start at login runs beside it
  // and nothing waits for it.
  useEffect(() => {
    if (!full) return;
    let live = true;
    void (async () => {
      try {
        await services.initAutostart?.();
      } catch (error) {
        console.error("[STARTUP] Start at login failed:", error);
      }
    })();
    (async () => {
      try {
        await services.fetchUserInfo?.();
      } catch (error) {
        console.error("[STARTUP] Session restore failed:", error);
      }
      // Start-up milestone for the benchmarks (bench/shell): the restore is over.
      performance.mark("quorel:restored");
      if (live) setInitialised(true);
    })();
    return () => {
      live = false;
    };
  }, [full, services]);

  // 4. "Check for Updates..." from the menu-bar menu.
  useEffect(() => {
    if (!full) return;
    let live = true;
    let unlisten: (() => void) | undefined;
    listen(CHECK_FOR_UPDATES_EVENT, () => {
      console.info("Manual update check triggered from tray");
      services.checkForUpdates?.({ showNoUpdateMessage: true }).catch((error) => console.error("[Updater] Error checking for app updates:", error));
    }).then(
      (fn) => (live ? (unlisten = fn) : fn()),
      (error) => console.error("Failed to listen for check_for_updates:", error),
    );
    return () => {
      live = false;
      unlisten?.();
    };
  }, [full, services]);

  // 5. Force-update hook, in every window.
  const pathname = window.location.pathname;
  useEffect(() => {
    setForceUpdateHandler(forceUpdateHandler);
  }, [pathname]);

  // 6. Start-up flags, at every change of the signed-in state or user. Each run carries a
  // generation: a run overtaken by a later sign-out or sign-in drops its results.
  const generation = useRef(0);
  useEffect(() => {
    if (!full) return;
    const mine = ++generation.current;
    if (authStatus !== "authenticated") {
      setFlagsLoaded(false);
      return;
    }
    loadStartupFlags(services, () => generation.current === mine).then((flags) => {
      if (!flags || generation.current !== mine) return;
      dispatch(setIsOnboarding(flags.isOnboarding));
      dispatch(setIsTalveraOnboarding(flags.isTalveraOnboarding));
      dispatch(setIsTranslatorOnboarding(flags.isTranslatorOnboarding));
      dispatch(setIsVoiceTypingOnboarding(flags.isVoiceTypingOnboarding));
      setFlagsLoaded(true);
    });
  }, [full, authStatus, userId, services, dispatch]);

  return { initialised, flagsLoaded };
}
