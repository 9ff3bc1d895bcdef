// The whole page of the "overlay" window: transparent, click-through, never focused, placed over
// the screen by the native side. While a dictation runs it shows, centred at the bottom, a pill
// with the style and live spectrum, the wordmark under it, and the live text or a warning above.
// It runs the dictation controller and learns about the session only through window events.
import { Box, Loader, VisuallyHidden } from "@mantine/core";
import { IconLanguage, IconSparkles } from "@tabler/icons-react";
import { AnimatePresence, LazyMotion, domAnimation, m } from "motion/react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { useStore } from "react-redux";
import { SpectrumBars } from "../../components/frequencyBars/FrequencyBarsView";
import { useOrganizationRole } from "../../hooks/useOrganizationRole";
import { usePermissions } from "../../hooks/usePermissions";
import { useTextStyles } from "../../hooks/useTextStyles";
import { listen, listenBytes } from "../../platform/bridge";
import { IpcEvent } from "../../platform/ipc";
import { DictationController } from "../../services/dictation/DictationController";
import { followOrganization } from "../../services/dictation/organizationSync";
import { pageDictationDependencies } from "../../services/dictation/pageDependencies";
import { loadDesktopAppSettings } from "../../services/settings/desktopAppSettings";
import { LANGUAGES, type Language } from "../../services/settings/languages";
import type { TextStyle } from "../../services/settings/textStyles";
import type { SttServerMessage, SttStatus } from "../../services/stt/types";
import type { RootState } from "../../state/store";
import { isLightColor } from "../../utils/color";
import { palette } from "../../utils/palette";
import { addMessage, liveText, noLiveTokens, type LiveTokens } from "./liveText";
import { overlayWarning } from "./overlayWarnings";
import { useDrawnArea } from "./useDrawnArea";

export const SHOW_TEXT_AFTER_MS = 2000;
export const NO_AUDIO_AFTER_MS = 3000;
const OVERLAY_BARS_FPS = 10;
const BORDER_GREY = palette.neutral.grey;
const WARNING_RED = palette.error[500];
const EASE = { duration: 0.2, ease: "easeOut" } as const;

/** The live text as shown without and with a translation. */
interface ShownTexts {
  plain: string;
  translating: string;
}
const NO_TEXTS: ShownTexts = { plain: "", translating: "" };

// One controller per page, whatever React does with the view (it may mount twice).
let pageController: DictationController | undefined;
function startPageController(): void {
  if (pageController) return;
  pageController = new DictationController(pageDictationDependencies());
  // Without its listeners the overlay can do nothing: say why instead of failing unheard.
  const controller = pageController;
  void (async () => {
    try {
      await controller.start();
    } catch (error) {
      console.error("[DICTATION]: Failed to listen for the recording events", error);
    }
  })();
  window.addEventListener("pagehide", () => void pageController?.dispose(), { once: true });
}

/** Whether a chunk of 16-bit samples holds one that is not zero (any byte that is not zero). */
function hasSound(payload: unknown): boolean {
  return payload instanceof Uint8Array && payload.length >= 2 && payload.subarray(0, payload.length & ~1).some((b) => b !== 0);
}

/** Keeps a listener for as long as the view lives (`subscribe`: `listenBytes` for audio chunks). */
function useWindowEvent<T>(event: string, handler: (payload: T) => void, subscribe: typeof listenBytes = listen): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    let unlisten: (() => void) | undefined;
    let live = true;
    subscribe(event, ({ payload }) => latest.current(payload as T)).then(
      (fn) => (live ? (unlisten = fn) : fn()),
      () => {},
    );
    return () => {
      live = false;
      unlisten?.();
    };
  }, [event, subscribe]);
}

function Bubble({ border, onShown, children }: { border: string; onShown: () => void; children: ReactNode }) {
  return (
    <m.div
      data-drawn
      onAnimationComplete={onShown}
      initial={{ opacity: 0, y: 0, x: "-50%" }}
      animate={{ opacity: 1, y: -164, x: "-50%" }}
      exit={{ opacity: 0, y: 0, x: "-50%" }}
      transition={EASE}
      style={{
        position: "absolute",
        bottom: 0,
        left: "50%",
        maxWidth: "20rem",
        width: "max-content",
        padding: "0.5rem 0.75rem",
        borderRadius: "1rem",
        border: `1px solid ${border}`,
        background: palette.neutral.lightGrey,
        textAlign: "center",
        whiteSpace: "pre-wrap",
      }}
    >
      {children}
    </m.div>
  );
}

function Dot({ color, children }: { color: string; children: ReactNode }) {
  return (
    <Box style={{ width: 16, height: 16, borderRadius: "50%", background: color, display: "flex", alignItems: "center", justifyContent: "center", flex: "none" }}>{children}</Box>
  );
}

function OverlayWordmark() {
  // White letters over a grey outline, readable on any background.
  return (
    <svg viewBox="0 0 1149 166" height={12} role="img" aria-label="Quorel" style={{ display: "block", overflow: "visible" }}>
      <text
        x="574.5"
        y="150"
        textAnchor="middle"
        fontFamily="Inter, system-ui, sans-serif"
        fontSize="220"
        fontWeight="700"
        letterSpacing="12"
        fill="#FFFFFF"
        stroke={BORDER_GREY}
        strokeWidth={6 * (166 / 12)}
        paintOrder="stroke"
        strokeLinejoin="round"
      >
        Quorel
      </text>
    </svg>
  );
}

export default function OverlayView() {
  const store = useStore<RootState>();
  const [active, setActive] = useState(false);
  const [status, setStatus] = useState<SttStatus>("disconnected");
  // The tokens so far, and the text they show (as it is and while translating): the service
  // sends about ten messages a second, mostly repeating its unfinished words, and only a message
  // that changes the shown text renders the view again.
  const tokens = useRef<LiveTokens>(noLiveTokens());
  const [texts, setTexts] = useState<ShownTexts>(NO_TEXTS);
  const shownTexts = useRef<ShownTexts>(NO_TEXTS);
  const showTokens = (next: LiveTokens) => {
    tokens.current = next;
    const shown = { plain: liveText(next, false), translating: liveText(next, true) };
    if (shown.plain === shownTexts.current.plain && shown.translating === shownTexts.current.translating) return;
    shownTexts.current = shown;
    setTexts(shown);
  };
  const [showText, setShowText] = useState(false);
  const [noAudio, setNoAudio] = useState(false);
  const [style, setStyle] = useState<TextStyle | null>(null);
  const [targetLanguage, setTargetLanguage] = useState<Language | null>(null);
  const textTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const audioTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  // Whether this dictation's audio has had sound yet: only its first chunk with sound changes
  // what is shown, so later chunks cost the view nothing.
  const heard = useRef(false);
  const { hasMicPermission } = usePermissions();
  const { isViewer } = useOrganizationRole();
  const { styles } = useTextStyles();
  const root = useRef<HTMLDivElement>(null);
  const { measure } = useDrawnArea(root, active);

  useEffect(() => {
    startPageController();
    let stop: (() => void) | undefined;
    let live = true;
    followOrganization(store).then(
      (fn) => (live ? (stop = fn) : fn()),
      () => {},
    );
    return () => {
      live = false;
      stop?.();
      clearTimeout(textTimer.current);
      clearTimeout(audioTimer.current);
    };
  }, [store]);

  // The style and target language in use, read again at every start and end of a dictation.
  useEffect(() => {
    let live = true;
    void loadDesktopAppSettings().then((settings) => {
      if (!live) return;
      const id = settings?.textStyle ?? "plain";
      setStyle(styles.find((s) => s.id === id) ?? styles.find((s) => s.id === "plain") ?? null);
      const code = settings?.dictationTargetLanguage;
      setTargetLanguage(code ? (LANGUAGES.find((l) => l.code === code) ?? null) : null);
    });
    return () => {
      live = false;
    };
  }, [active, styles]);

  useWindowEvent<{ status?: SttStatus } | null>(IpcEvent.STTWS_STATUS_UPDATED, (payload) => {
    if (payload?.status) setStatus(payload.status);
  });
  useWindowEvent<SttServerMessage | null>(IpcEvent.TRANSCRIPTION_MESSAGE, (message) => {
    if (message?.tokens?.length) showTokens(addMessage(tokens.current, message));
  });
  useWindowEvent(IpcEvent.RECORDING_STARTED, () => {
    showTokens(noLiveTokens());
    setActive(true);
    setShowText(false);
    setNoAudio(false);
    heard.current = false;
    clearTimeout(textTimer.current);
    clearTimeout(audioTimer.current);
    textTimer.current = setTimeout(() => setShowText(true), SHOW_TEXT_AFTER_MS);
    audioTimer.current = setTimeout(() => setNoAudio(true), NO_AUDIO_AFTER_MS);
  });
  useWindowEvent(IpcEvent.TRANSCRIPTION_FINISHED, () => {
    setActive(false);
    setShowText(false);
    setNoAudio(false);
    clearTimeout(textTimer.current);
    clearTimeout(audioTimer.current);
    showTokens(noLiveTokens());
  });
  useWindowEvent<unknown>(
    IpcEvent.STREAM_DICTATION_AUDIO,
    (payload) => {
      if (heard.current || !hasSound(payload)) return;
      heard.current = true;
      clearTimeout(audioTimer.current);
      setNoAudio(false);
    },
    listenBytes,
  );

  const translating = targetLanguage !== null;
  const text = translating ? texts.translating : texts.plain;
  const warning = overlayWarning({ isViewer, status, hasMicPermission, noAudio });
  const showStyleDot = style && style.id !== "none";
  const iconColor = style && isLightColor(style.color) ? "#000000" : "#FFFFFF";

  return (
    <LazyMotion features={domAnimation}>
      <Box ref={root} data-testid="overlay" style={{ position: "fixed", inset: 0, pointerEvents: "none", overflow: "hidden", fontSize: "0.75rem", background: "transparent" }}>
        <VisuallyHidden>
          <h1>Voice typing overlay</h1>
        </VisuallyHidden>
        <AnimatePresence>
          {active && warning && (
            <Bubble key={`warning-${warning.key}`} border={WARNING_RED} onShown={measure}>
              <span role="alert" style={{ color: WARNING_RED }}>
                <strong>{warning.title}</strong>
                <br />
                {warning.description}
              </span>
            </Bubble>
          )}
          {active && !warning && showText && text && (
            <Bubble key="live-text" border={BORDER_GREY} onShown={measure}>
              <span data-testid="live-text">{text}</span>
            </Bubble>
          )}
        </AnimatePresence>

        <m.div
          data-testid="overlay-pill"
          data-active={active}
          data-drawn
          onAnimationComplete={measure}
          initial={false}
          animate={{ opacity: active ? 1 : 0, y: active ? -120 : 0, x: "-50%" }}
          transition={EASE}
          style={{
            position: "absolute",
            bottom: 0,
            left: "50%",
            minWidth: 64,
            padding: "2px 8px",
            borderRadius: 9999,
            border: `1px solid ${warning ? WARNING_RED : BORDER_GREY}`,
            background: palette.neutral.lightGrey,
            display: "flex",
            alignItems: "center",
            gap: 4,
            height: 36,
          }}
        >
          {showStyleDot && (
            <Dot color={style.color}>
              <IconSparkles data-testid="style-icon" size={10} color={iconColor} />
            </Dot>
          )}
          {targetLanguage && targetLanguage.code !== "none" && (
            <Dot color={palette.primary[50]}>
              <IconLanguage data-testid="language-icon" size={10} color={palette.primary[500]} />
            </Dot>
          )}
          {/* 16 small level bars at 10 frames a second, the rate the chunks arrive: each chunk
              still moves them, and every painted frame is the window drawn again. */}
          <SpectrumBars height={36} live={active} maxFps={OVERLAY_BARS_FPS} />
          {status === "processing" && <Loader data-testid="processing" size={16} />}
        </m.div>

        <m.div
          data-drawn
          onAnimationComplete={measure}
          initial={false}
          animate={{ opacity: active ? 1 : 0, y: active ? -94 : 0, x: "-50%" }}
          transition={EASE}
          style={{ position: "absolute", bottom: 0, left: "50%" }}
        >
          <OverlayWordmark />
        </m.div>
      </Box>
    </LazyMotion>
  );
}
