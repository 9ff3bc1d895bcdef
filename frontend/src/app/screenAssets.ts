// What a screen draws besides its code (pictures, faces of the typeface), fetched with its code so
// that the screen is drawn once, complete, instead of drawn and then drawn again as each arrives.
// Each wait is bounded: a picture or face that never comes does not keep its screen from showing
// (its element then shows it whenever it comes, as it would have anyway).

const ASSET_LIMIT_MS = 1500;

function bounded(work: Promise<unknown>, limitMs: number): Promise<void> {
  return new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, limitMs);
    work.then(
      () => {
        clearTimeout(timer);
        resolve();
      },
      () => {
        clearTimeout(timer);
        resolve();
      },
    );
  });
}

/** Settles once every picture is loaded and decoded (or failed), or after the limit. */
export function picturesLoaded(urls: readonly string[], limitMs = ASSET_LIMIT_MS): Promise<void> {
  if (typeof Image === "undefined") return Promise.resolve();
  const decoded = urls.map((url) => {
    const image = new Image();
    image.src = url;
    return typeof image.decode === "function" ? image.decode() : Promise.resolve();
  });
  return bounded(Promise.allSettled(decoded), limitMs);
}

/** Settles once the typeface's faces of these weights are in (or failed), or after the limit. */
export function facesLoaded(family: string, weights: readonly number[], limitMs = ASSET_LIMIT_MS): Promise<void> {
  const fonts = typeof document === "undefined" ? undefined : document.fonts;
  if (!fonts || typeof fonts.load !== "function") return Promise.resolve();
  return bounded(Promise.allSettled(weights.map((weight) => fonts.load(`${weight} 1em ${family}`))), limitMs);
}
