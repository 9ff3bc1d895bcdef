// Analytics events on behalf of the selected organization; nothing is sent without one.
import { useCallback } from "react";
import { trackEvent, type AnalyticsEvent } from "../services/telemetry/analytics";
import { useSelectedMembership } from "./useOrganizationRole";

export function useAnalytics(): { capture: (name: AnalyticsEvent, properties?: Record<string, unknown>) => void } {
  const membership = useSelectedMembership();
  const capture = useCallback(
    (name: AnalyticsEvent, properties?: Record<string, unknown>) => {
      if (!membership) return;
      trackEvent(name, { organizationId: membership.organization_id, membership }, properties);
    },
    [membership],
  );
  return { capture };
}
