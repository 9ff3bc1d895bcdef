// Texts of the interface, fetched from the page's own origin ("/locales/en/translation.json").
import i18next from "i18next";
import HttpBackend from "i18next-http-backend";
import { initReactI18next } from "react-i18next";

export function initI18n(): Promise<unknown> {
  return i18next
    .use(HttpBackend)
    .use(initReactI18next)
    .init({
      lng: "en",
      fallbackLng: "en",
      ns: ["translation"],
      defaultNS: "translation",
      backend: { loadPath: "/locales/{{lng}}/{{ns}}.json" },
      interpolation: { escapeValue: false },
    })
    .catch((error: unknown) => console.error("[I18N] Failed to load translations:", error));
}
