// The code of the screens that follow the loading screen, each its own download. The page fetches
// them once it has loaded (whichever the start sequence picks then shows without a wait for its
// code), and the root loads each again through the same call when it shows.
import { startTranslations } from "./translations";

export const loadRoutedApp = () => import("./RoutedApp");
export const loadRoutedProviders = () => import("./RoutedProviders");
// The sign-in screen shows its texts at once: it waits for them with its code.
export const loadLoginScreen = () => Promise.all([import("../pages/login/LoginScreen"), startTranslations()]).then(([screen]) => screen);

/** Starts fetching the screens most likely to follow the loading screen. */
export function preloadNextScreens(): void {
  for (const load of [loadLoginScreen, loadRoutedProviders, loadRoutedApp]) load().catch((error: unknown) => console.error("[STARTUP] A screen's code did not load:", error));
}
