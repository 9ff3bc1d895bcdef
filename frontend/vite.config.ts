import { defineConfig } from "vitest/config";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";

// The pill's "remove button not disabled" rule is written as `:not(:has(button:disabled))`. The
// webview cannot narrow what a `:has()` inside `:not()` depends on, so with it in the page every
// element added anywhere restyles the whole document: thirty list rows took some 100 ms of style
// and layout instead of 30. A pill only carries data-with-remove while it is enabled and marks a
// disabled group with data-disabled, so the same rule is written without `:has()`.
const PILL_REMOVE_SELECTOR = /\[data-with-remove\]:not\(:has\(button:disabled\)\)/g;
const pillRuleWithoutHas = {
  postcssPlugin: "pill-rule-without-has",
  Rule(rule: { selector: string }) {
    if (rule.selector.includes(":has(button:disabled)")) rule.selector = rule.selector.replace(PILL_REMOVE_SELECTOR, "[data-with-remove]:not([data-disabled])");
  },
};

export default defineConfig({
  plugins: [react()],
  css: { postcss: { plugins: [pillRuleWithoutHas] } },
  // Files are embedded into the executable and served from the app's own origin.
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "safari16",
    assetsInlineLimit: 0,
    // Two pages: the settings window's (index.html) and the overlay window's own small entry,
    // which never loads the settings pages.
    rolldownOptions: {
      input: {
        index: fileURLToPath(new URL("./index.html", import.meta.url)),
        overlay: fileURLToPath(new URL("./overlay.html", import.meta.url)),
      },
    },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test/setup.ts"],
    testTimeout: 20000,
  },
});
