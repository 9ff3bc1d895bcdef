// The code of the screens that follow the loading screen, each its own download: the root fetches
// the one the start sequence picks when it picks it, and the rest are fetched once that screen is
// up (so that a later change of screen does not wait for its code), through the same calls.
import { loadFullControls } from "../components/titleBar/useFullControls";
import { LOGIN_SCREEN_PICTURES } from "../pages/login/loginAssets";
import { firstScreenShown, whenCallsQuiet } from "../platform/bridge";
import { loadable } from "./loadable";
import { VoiceTypingHome } from "./pages";
import { facesLoaded, picturesLoaded } from "./screenAssets";
import { startTranslations } from "./translations";

// The typeface of every screen and the weights they write in (styles/fonts.css has a face of each).
const TYPEFACE = "Inter";
const TYPEFACE_WEIGHTS = [400, 500, 600, 700];

// The main layout shows the title bar's full form: its controls come with it.
export const RoutedApp = loadable(() => Promise.all([import("./RoutedApp"), loadFullControls()]).then(([app]) => app));
export const RoutedProviders = loadable(() => import("./RoutedProviders"));
export const loadRoutedProviders = () => RoutedProviders.load();
const loadModalsProvider = () => import("@mantine/modals").then((modals) => ({ default: modals.ModalsProvider }));
// The page the main screen opens on at the root address (the index route, see routes.tsx): fetched
// with the main screen's code rather than once the router has rendered.
const loadOpeningPage = () => (window.location.pathname === "/" ? VoiceTypingHome.load() : undefined);
// The main screen nests the dialogs provider, the routed application's providers and the routed
// application: their code is fetched together rather than one after the other as each shows,
// with the page it opens on and the typeface. It renders once all of it is in.
export const MainScreen = loadable(() =>
  Promise.all([loadModalsProvider(), RoutedProviders.load(), RoutedApp.load(), loadOpeningPage(), facesLoaded(TYPEFACE, TYPEFACE_WEIGHTS)]).then(([modals]) => modals),
);
export const loadMainScreen = () => MainScreen.load();
export const loadCrashScreen = () => import("./CrashScreen").then((screen) => ({ default: screen.CrashScreen }));
// The sign-in screen shows its texts, pictures and typeface at once: it waits for them with its
// code, all fetched together.
export const LoginScreen = loadable(() =>
  Promise.all([
    import("../pages/login/LoginScreen"),
    startTranslations(),
    picturesLoaded(LOGIN_SCREEN_PICTURES),
    facesLoaded(TYPEFACE, TYPEFACE_WEIGHTS),
  ]).then(([screen]) => screen),
);
export const loadLoginScreen = () => LoginScreen.load();

// A screen has drawn what it shows once its calls for it have been answered and no new one has
// gone out for this long (the home asks for its flags, then its history and settings, each
// step once the one before has drawn); SETTLED_LIMIT_MS after it is up at the latest.
const SETTLED_QUIET_MS = 200;
const SETTLED_LIMIT_MS = 2000;

let nextScreenUp: () => void = () => {};
const nextScreenSettled = new Promise<void>((resolve) => (nextScreenUp = resolve));

/**
 * Called once the screen after the loading screen is up. The next window's page (in the same web
 * process, on the same thread) starts loading once this screen has settled, not while its data
 * still comes in and is drawn.
 */
export function markNextScreenShown(): void {
  // Start-up milestone for the benchmarks (bench/shell): the screen after the loading screen.
  performance.mark("quorel:next-screen");
  void whenCallsQuiet(SETTLED_QUIET_MS, SETTLED_LIMIT_MS).then(() => {
    performance.mark("quorel:settled");
    firstScreenShown();
    nextScreenUp();
  });
}

/**
 * Settles once the screen after the loading screen is up and has drawn what it fetched at first,
 * or after `limitMs` at the latest.
 */
export function whenNextScreenSettled(limitMs: number): Promise<void> {
  return Promise.race([nextScreenSettled, new Promise<void>((resolve) => setTimeout(resolve, limitMs))]);
}

/**
 * Called once the loading screen is up: starts what the screen after it needs whichever it is,
 * while the session restore runs (its calls leave the page's thread idle): the sign-in screen's
 * texts and the typeface's weights.
 */
export function prepareNextScreen(): void {
  startTranslations().catch(() => {});
  void facesLoaded(TYPEFACE, TYPEFACE_WEIGHTS);
}

/** Starts fetching the screens that may follow. */
export function preloadNextScreens(): void {
  for (const load of [loadLoginScreen, loadMainScreen, loadCrashScreen]) load().catch((error: unknown) => console.error("[STARTUP] A screen's code did not load:", error));
}
