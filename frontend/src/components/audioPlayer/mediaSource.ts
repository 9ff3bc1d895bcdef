// Attaching and letting go of a player element's source. WebKitGTK's media pipeline, while it
// starts reading a stream, waits on the page's thread for an answer; stopping the pipeline from
// that thread in the same moment deadlocks the page for good (leaving a recording's page right
// after opening it froze the window). So a source that is still starting is let go only once its
// element has its metadata or has failed.

const SETTLING_EVENTS = ["loadedmetadata", "error"] as const;
const settled = new WeakSet<HTMLMediaElement>();

export function attachMediaSource(element: HTMLMediaElement, url: string): void {
  settled.delete(element);
  const mark = () => settled.add(element);
  for (const type of SETTLING_EVENTS) element.addEventListener(type, mark, { once: true });
  element.src = url;
  element.load();
}

/** Stops the element and drops its source, now or as soon as it has settled; revokes `url` then. */
export function releaseMediaSource(element: HTMLMediaElement, url: string | null): void {
  const release = () => {
    element.removeAttribute("src");
    element.load();
    if (url) URL.revokeObjectURL(url);
  };
  element.pause();
  if (!element.getAttribute("src") || settled.has(element) || element.readyState >= HTMLMediaElement.HAVE_METADATA || element.error) {
    release();
    return;
  }
  const onSettled = () => {
    for (const type of SETTLING_EVENTS) element.removeEventListener(type, onSettled);
    release();
  };
  for (const type of SETTLING_EVENTS) element.addEventListener(type, onSettled);
}
