// The settings page's dictionary: the stored context (kept current by the shared settings hook),
// the text field's own value, and its save 500 ms after the last edit. A save still pending when
// the page closes or the organization changes is written then, to the organization it was typed
// for, not dropped.
import { useCallback, useEffect, useRef, useState } from "react";
import { notifyError } from "../../components/notifications";
import { useAnalytics } from "../../hooks/useAnalytics";
import { useDesktopSettings } from "../../hooks/useDesktopSettings";
import { CONTEXT_LIMIT, type SttContext } from "../../services/settings/context";
import { dictionaryLength, fitTextEdit } from "../../services/settings/dictionaryEdits";
import { AnalyticsEvent } from "../../services/telemetry/analytics";

export const TEXT_SAVE_DELAY_MS = 500;

export function useDictionary() {
  const { settings, isLoaded, organizationId, save, saveFrom } = useDesktopSettings();
  const { capture } = useAnalytics();
  const context = settings.context;
  const [text, setText] = useState("");
  const latestContext = useRef<SttContext>(context);
  latestContext.current = context;
  const shownOrganization = useRef(organizationId);
  shownOrganization.current = organizationId;
  const pending = useRef<{ timer: ReturnType<typeof setTimeout>; run: () => void } | null>(null);

  const flush = useCallback(() => {
    const job = pending.current;
    if (!job) return;
    pending.current = null;
    clearTimeout(job.timer);
    job.run();
  }, []);

  // The field shows the stored text once the organization's values are read.
  useEffect(() => {
    if (isLoaded) setText(latestContext.current.text ?? "");
  }, [isLoaded, organizationId]);

  // A pending save belongs to the organization it was typed for: written on a switch or close.
  useEffect(() => flush, [organizationId, flush]);

  const changeText = (next: string) => {
    const fitted = fitTextEdit(latestContext.current, text, next);
    setText(fitted);
    if (pending.current) clearTimeout(pending.current.timer);
    // saveFrom is bound to the organization shown now, the one this text is typed for; it adds
    // the text to that organization's terms and entries as they are when the write runs.
    const typedFor = organizationId;
    const run = () => {
      void saveFrom((current) => ({ context: { ...current.context, text: fitted } })).then((saved) => {
        if (saved) capture(AnalyticsEvent.DICTIONARY_CONTEXT_CHANGE);
        else {
          notifyError("Could not save the dictionary. Please try again.");
          if (shownOrganization.current === typedFor) setText(latestContext.current.text ?? "");
        }
      });
    };
    pending.current = {
      run,
      timer: setTimeout(() => {
        pending.current = null;
        run();
      }, TEXT_SAVE_DELAY_MS),
    };
  };

  /** After the whole dictionary was cleared: nothing pending, an empty field. */
  const clearText = () => {
    if (pending.current) clearTimeout(pending.current.timer);
    pending.current = null;
    setText("");
  };

  const length = dictionaryLength(context, text);
  return { context, text, changeText, clearText, length, atLimit: length >= CONTEXT_LIMIT, isLoaded, save };
}

export type Dictionary = ReturnType<typeof useDictionary>;
