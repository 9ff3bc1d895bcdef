// Starting a transcription session at once when a page asks for it through the route state
// ({autoStart: true}): once per visit, and the state is cleared so going back starts nothing.
import { useEffect, useRef } from "react";
import { useLocation, useNavigate } from "react-router";

interface AutoStartGate {
  /** The onboarding flags and the permission state are loaded. */
  ready: boolean;
  /** The feature is onboarded, the user may record and no session runs. */
  allowed: boolean;
  start: () => void;
}

export function wantsAutoStart(state: unknown): boolean {
  return typeof state === "object" && state !== null && (state as { autoStart?: unknown }).autoStart === true;
}

export function useAutoStart({ ready, allowed, start }: AutoStartGate): void {
  const location = useLocation();
  const navigate = useNavigate();
  const done = useRef(false);
  const asked = wantsAutoStart(location.state);
  useEffect(() => {
    if (!asked || !ready || done.current) return;
    done.current = true;
    if (allowed) start();
    navigate(`${location.pathname}${location.search}`, { replace: true, state: {} });
  }, [asked, ready, allowed, start, navigate, location.pathname, location.search]);
}
