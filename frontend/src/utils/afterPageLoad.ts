// Work the first screen does not need: run once the page has loaded, in a task of its own so that
// the page counts as loaded without waiting for it.

/** Runs `task` after the load event (soon, if the page has loaded already); returns a cancel. */
export function afterPageLoad(task: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const schedule = () => (timer = setTimeout(task, 0));
  if (document.readyState === "complete") schedule();
  else window.addEventListener("load", schedule, { once: true });
  return () => {
    window.removeEventListener("load", schedule);
    clearTimeout(timer);
  };
}
