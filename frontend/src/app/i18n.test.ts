import i18next from "i18next";
import { afterEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "./i18n";

// The real library with its real HTTP back end; only the page's fetch and locale are stand-ins.
describe("initI18n", () => {
  afterEach(() => {
    vi.unstubAllEnvs();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    localStorage.clear();
  });

  it.each([
    ["C", "en"],
    ["de-DE", "en"],
    ["en-GB", "en"],
  ])("under the system locale %s asks only for existing files and speaks English, quietly in a production build", async (locale, language) => {
    vi.stubEnv("DEV", false);
    vi.spyOn(navigator, "languages", "get").mockReturnValue([locale]);
    vi.spyOn(navigator, "language", "get").mockReturnValue(locale);
    const requested: string[] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string) => {
        requested.push(new URL(url, "app://localhost").pathname);
        return new Response(JSON.stringify({ greeting: "Hello" }), { status: 200, headers: { "content-type": "application/json" } });
      }),
    );
    const log = vi.spyOn(console, "log");
    const warn = vi.spyOn(console, "warn");

    await initI18n();

    expect(i18next.resolvedLanguage).toBe(language);
    expect(i18next.t("greeting")).toBe("Hello");
    expect(new Set(requested)).toEqual(new Set(["/locales/en/translation.json"]));
    const libraryLines = [...log.mock.calls, ...warn.mock.calls].filter((args) => args.some((a) => typeof a === "string" && a.startsWith("i18next")));
    expect(libraryLines).toEqual([]);
  });
});
