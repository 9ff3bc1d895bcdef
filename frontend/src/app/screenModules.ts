// The code of the screens that follow the loading screen, each its own download. The page fetches
// them once it has loaded (whichever the start sequence picks then shows without a wait for its
// code), and the root loads each again through the same call when it shows.
import { loadFullControls } from "../components/titleBar/useFullControls";
import { startTranslations } from "./translations";

// The main layout shows the title bar's full form: its controls come with it.
export const loadRoutedApp = () => Promise.all([import("./RoutedApp"), loadFullControls()]).then(([app]) => app);
export const loadRoutedProviders = () => import("./RoutedProviders");
export const loadModalsProvider = () => import("@mantine/modals").then((modals) => ({ default: modals.ModalsProvider }));
export const loadCrashScreen = () => import("./CrashScreen").then((screen) => ({ default: screen.CrashScreen }));
// The sign-in screen shows its texts at once: it waits for them with its code.
export const loadLoginScreen = () => Promise.all([import("../pages/login/LoginScreen"), startTranslations()]).then(([screen]) => screen);

/** Starts fetching the screens most likely to follow the loading screen. */
export function preloadNextScreens(): void {
  for (const load of [loadLoginScreen, loadModalsProvider, loadRoutedProviders, loadRoutedApp, loadCrashScreen]) load().catch((error: unknown) => console.error("[STARTUP] A screen's code did not load:", error));
}
