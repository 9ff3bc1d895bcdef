// The selected organization's dictation history as the page shows it: kept between visits and
// read again after every "transcriptions_updated" (see dictationHistoryCache).
import { useCallback, useEffect, useSyncExternalStore } from "react";
import { useStore } from "react-redux";
import type { AppStore } from "../../state/store";
import { dictationHistoryCache } from "./dictationHistoryCache";

export function useDictationHistory() {
  const cache = dictationHistoryCache(useStore() as AppStore);
  const view = useSyncExternalStore(cache.subscribe, cache.view);
  useEffect(() => cache.show(), [cache]);

  const removeLocally = useCallback((timestamp: string) => cache.removeLocally(timestamp), [cache]);
  const invalidate = useCallback(() => cache.invalidate(), [cache]);
  return {
    organizationId: view.organizationId,
    /** Newest first. */
    dictations: view.records,
    isLoading: view.isLoading,
    noOrganization: view.organizationId === null,
    removeLocally,
    invalidate,
  };
}
