// The code of the screens that follow the loading screen, each its own download: the root fetches
// the one the start sequence picks when it picks it, and the rest are fetched once that screen is
// up (so that a later change of screen does not wait for its code), through the same calls.
import { loadFullControls } from "../components/titleBar/useFullControls";
import { LOGIN_SCREEN_PICTURES } from "../pages/login/loginAssets";
import { firstScreenShown } from "../platform/bridge";
import { facesLoaded, picturesLoaded } from "./screenAssets";
import { startTranslations } from "./translations";

// The typeface of every screen and the weights they write in (styles/fonts.css has a face of each).
const TYPEFACE = "Inter";
const TYPEFACE_WEIGHTS = [400, 500, 600, 700];

// The main layout shows the title bar's full form: its controls come with it.
export const loadRoutedApp = () => Promise.all([import("./RoutedApp"), loadFullControls()]).then(([app]) => app);
export const loadRoutedProviders = () => import("./RoutedProviders");
const loadModalsProvider = () => import("@mantine/modals").then((modals) => ({ default: modals.ModalsProvider }));
// The page the main screen opens on at the root address (the index route, see routes.tsx): fetched
// with the main screen's code rather than once the router has rendered.
const loadOpeningPage = () => (window.location.pathname === "/" ? import("../pages/voiceTyping/VoiceTypingHome") : undefined);
// The main screen nests the dialogs provider, the routed application's providers and the routed
// application: their code is fetched together rather than one after the other as each shows,
// with the page it opens on and the typeface.
export const loadMainScreen = () =>
  Promise.all([loadModalsProvider(), loadRoutedProviders(), loadRoutedApp(), loadOpeningPage(), facesLoaded(TYPEFACE, TYPEFACE_WEIGHTS)]).then(([modals]) => modals);
export const loadCrashScreen = () => import("./CrashScreen").then((screen) => ({ default: screen.CrashScreen }));
// The sign-in screen shows its texts, pictures and typeface at once: it waits for them with its
// code, all fetched together.
export const loadLoginScreen = () =>
  Promise.all([
    import("../pages/login/LoginScreen"),
    startTranslations(),
    picturesLoaded(LOGIN_SCREEN_PICTURES),
    facesLoaded(TYPEFACE, TYPEFACE_WEIGHTS),
  ]).then(([screen]) => screen);

let nextScreenUp: () => void = () => {};
const nextScreen = new Promise<void>((resolve) => (nextScreenUp = resolve));

/** Called once the screen after the loading screen is up. */
export function markNextScreenShown(): void {
  // Start-up milestone for the benchmarks (bench/shell): the screen after the loading screen.
  performance.mark("quorel:next-screen");
  firstScreenShown();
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
