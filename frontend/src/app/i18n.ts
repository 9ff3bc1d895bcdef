// Texts of the interface, fetched from the page's own origin ("/locales/<language>/translation.json").
// The user's language is detected from the page (and remembered in local storage); only the
// English file exists, so every language falls back to it.
import i18next from "i18next";
import LanguageDetector from "i18next-browser-languagedetector";
import HttpBackend from "i18next-http-backend";
import { initReactI18next } from "react-i18next";

export function initI18n(): Promise<unknown> {
  return i18next
    .use(HttpBackend)
    .use(LanguageDetector)
    .use(initReactI18next)
    .init({
      fallbackLng: "en",
      debug: true,
      ns: ["translation"],
      defaultNS: "translation",
      backend: { loadPath: "/locales/{{lng}}/{{ns}}.json" },
      detection: { order: ["localStorage", "navigator", "htmlTag"], caches: ["localStorage"] },
      interpolation: { escapeValue: false },
    })
    .catch((error: unknown) => console.error("[I18N] Failed to load translations:", error));
}
