// Texts of the interface, fetched from the page's own origin ("/locales/<language>/translation.json").
// The user's language is detected from the page (and remembered in local storage). Only the
// languages listed here have a file: any other (a system locale such as "C", or "de-DE") falls
// back to English without asking for a file that does not exist. Debug output of the
// translation library is for development servers only.
import i18next from "i18next";
import LanguageDetector from "i18next-browser-languagedetector";
import HttpBackend from "i18next-http-backend";
import { initReactI18next } from "react-i18next";

/** The languages with a translation file under public/locales. */
export const TRANSLATED_LANGUAGES = ["en"] as const;

export function initI18n(): Promise<unknown> {
  return i18next
    .use(HttpBackend)
    .use(LanguageDetector)
    .use(initReactI18next)
    .init({
      fallbackLng: "en",
      supportedLngs: [...TRANSLATED_LANGUAGES],
      // "en-GB" reads the "en" file; no file per region exists.
      nonExplicitSupportedLngs: true,
      load: "languageOnly",
      debug: import.meta.env.DEV,
      ns: ["translation"],
      defaultNS: "translation",
      backend: { loadPath: "/locales/{{lng}}/{{ns}}.json" },
      detection: { order: ["localStorage", "navigator", "htmlTag"], caches: ["localStorage"] },
      interpolation: { escapeValue: false },
    })
    .catch((error: unknown) => console.error("[I18N] Failed to load translations:", error));
}
