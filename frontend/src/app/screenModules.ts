// The code of the screens that follow the loading screen, each its own download: the root fetches
// the one the start sequence picks when it picks it, and the rest are fetched once that screen is
// up (so that a later change of screen does not wait for its code), through the same calls.
import { loadFullControls } from "../components/titleBar/useFullControls";
import { startTranslations } from "./translations";

// The main layout shows the title bar's full form: its controls come with it.
export const loadRoutedApp = () => Promise.all([import("./RoutedApp"), loadFullControls()]).then(([app]) => app);
export const loadRoutedProviders = () => import("./RoutedProviders");
const loadModalsProvider = () => import("@mantine/modals").then((modals) => ({ default: modals.ModalsProvider }));
// The main screen nests the dialogs provider, the routed application's providers and the routed
// application: their code is fetched together rather than one after the other as each shows.
export const loadMainScreen = () => Promise.all([loadModalsProvider(), loadRoutedProviders(), loadRoutedApp()]).then(([modals]) => modals);
export const loadCrashScreen = () => import("./CrashScreen").then((screen) => ({ default: screen.CrashScreen }));
// The sign-in screen shows its texts at once: it waits for them with its code.
export const loadLoginScreen = () => Promise.all([import("../pages/login/LoginScreen"), startTranslations()]).then(([screen]) => screen);

let nextScreenUp: () => void = () => {};
const nextScreen = new Promise<void>((resolve) => (nextScreenUp = resolve));

/** Called once the screen after the loading screen is up. */
export function markNextScreenShown(): void {
  nextScreenUp();
}

/** Settles once the screen after the loading screen is up, or after `limitMs` at the latest. */
export function whenNextScreenShown(limitMs: number): Promise<void> {
  return Promise.race([nextScreen, new Promise<void>((resolve) => setTimeout(resolve, limitMs))]);
}

/** Starts fetching the screens that may follow. */
export function preloadNextScreens(): void {
  for (const load of [loadLoginScreen, loadMainScreen, loadCrashScreen]) load().catch((error: unknown) => console.error("[STARTUP] A screen's code did not load:", error));
}
