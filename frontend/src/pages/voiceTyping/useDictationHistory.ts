// The selected organization's dictation history, reloaded at every "transcriptions_updated".
import { useCallback, useEffect, useRef, useState } from "react";
import { useAppSelector } from "../../app/hooks";
import { listen } from "../../platform/event";
import { IpcCommand, IpcEvent, invokeCommand } from "../../platform/ipc";
import type { LocalDictationRecord } from "./historyGrouping";

export function useDictationHistory() {
  const organizationId = useAppSelector((s) => s.user.selectedOrganizationId);
  const [dictations, setDictations] = useState<LocalDictationRecord[]>([]);
  const [isLoading, setLoading] = useState(true);
  const [noOrganization, setNoOrganization] = useState(false);
  const selected = useRef(organizationId);
  selected.current = organizationId;

  useEffect(() => {
    let live = true;
    const load = () => {
      if (!organizationId) {
        setNoOrganization(true);
        setLoading(false);
        return;
      }
      setLoading(true);
      invokeCommand<LocalDictationRecord[]>(IpcCommand.GET_TRANSCRIPTIONS, { organizationId })
        .then((records) => {
          // An answer for an organization that is no longer selected must not show.
          if (!live || selected.current !== organizationId) return;
          setDictations(Array.isArray(records) ? records : []);
          setNoOrganization(false);
        })
        .catch((error: unknown) => console.error("Failed to load dictations", error))
        .finally(() => {
          if (live && selected.current === organizationId) setLoading(false);
        });
    };
    load();
    let unlisten: (() => void) | undefined;
    listen(IpcEvent.TRANSCRIPTIONS_UPDATED, load).then(
      (fn) => (live ? (unlisten = fn) : fn()),
      () => {},
    );
    return () => {
      live = false;
      unlisten?.();
    };
  }, [organizationId]);

  const removeLocally = useCallback((timestamp: string) => setDictations((list) => list.filter((r) => r.timestamp !== timestamp)), []);
  return { organizationId, dictations, isLoading, noOrganization, removeLocally };
}
