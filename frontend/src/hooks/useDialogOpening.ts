// What a dialog one types into does as it opens. Keys typed right after the click that opened it
// are queued behind that click: they reach the first field only if the field is in the page and
// focused by the time the click's own render commits, and they stay only if nothing puts the
// form's first values back afterwards (an effect that runs late, a re-render with a new prop
// object, a refetch of what the form was filled from).
import { useState } from "react";

/**
 * Calls `reset` in the render where `opened` turns true (also when the dialog mounts open), and
 * at no other time: what the user types after that is never replaced while the dialog stays open.
 */
export function useResetOnOpen(opened: boolean, reset: () => void): void {
  const [shownOpen, setShownOpen] = useState(false);
  if (opened !== shownOpen) {
    setShownOpen(opened);
    if (opened) reset();
  }
}

/**
 * A ref for the field that takes the keys first: focuses it in the commit that puts it in the
 * page, before any key queued behind the opening click is handled. The dialog's focus trap later
 * moves the focus to the same field (it carries `data-autofocus`), so the two never disagree.
 */
export function focusAtOnce(element: HTMLElement | null): void {
  element?.focus({ preventScroll: true });
}
