// The translation library is a large script and only the screens with texts need it: it is loaded
// once the first screen is up, and those screens wait for it (texts loaded) before they show.
let started: Promise<unknown> | null = null;

/** Loads and starts the translations (once); settles when the texts are in. */
export function startTranslations(): Promise<unknown> {
  started ??= import("./i18n").then((i18n) => i18n.initI18n());
  return started;
}
