// Turns the native dictation events of one shortcut press into one finished text: streams the
// audio through the speech client, collects the tokens, and after the release joins the text,
// replaces snippets, has the back end format it in the user's style, and hands it to the native
// finish command. Runs in the "overlay" window only, one per page; everything on the page's
// event loop. Never logs dictated text.
import type { IpcCommandArgs } from "../../platform/ipc";
import type { SttCallbacks, SttClientConfiguration } from "../stt/SttWebSocketService";
import { joinTokenTexts, statusOfState, type SttContext, type SttServerMessage, type SttStatus, type SttToken } from "../stt/types";
import { replaceSnippets, type SnippetLike } from "./replaceSnippets";
import { detectedLanguages, dictationText, emptyTokens, mergeTokens, type DictationTokens } from "./tokens";

export const FINALIZE_WAIT_MS = 500;
export const RECONNECT_DELAY_MS = 2000;
/** Longest wait for the formatting request; after it the text is finished unstyled. */
export const FORMAT_TIMEOUT_MS = 10_000;
export const BUILT_IN_STYLE_IDS = ["plain", "formal", "casual", "very_casual", "none"] as const;

/** The settings a dictation reads. */
export interface DictationSettings {
  languageHints?: string[];
  context?: SttContext | null;
  textStyle?: string;
  snippets?: SnippetLike[];
  dictationTargetLanguage?: string | null;
  restoreClipboard?: boolean;
  textInsertionMethod?: string;
}

export type FinishArgs = IpcCommandArgs["finish_transcription"];

export interface SmartFormatRequest {
  organization_id: string;
  text: string;
  style_text_type: string;
  duration_ms: number;
  custom_prompt?: string;
  languages: string[];
  platform: string;
  target_app?: string;
}

/** The parts of the speech client the controller drives. */
export interface SpeechClient {
  init(options: { organizationId: string | null; config?: Partial<SttClientConfiguration>; callbacks?: SttCallbacks }): unknown;
  start(): Promise<void>;
  stop(): void;
  destroy(): void;
  sendAudio(bytes: Uint8Array | ArrayLike<number>): void;
  sendFinalize(): void;
}

export interface TextStyleRecord {
  id: string;
  name?: string;
  prompt?: string;
  color?: string;
}

/** What the controller needs from the page; the page's own by default, fakes in tests. */
export interface DictationDependencies {
  speech: SpeechClient;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  /** Like `listen` for an event whose payload is a byte array: it comes as a Uint8Array. */
  listenBytes(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  emit(event: string, payload: unknown): Promise<void>;
  selectedOrganizationId(): Promise<string | null>;
  loadSettings(): Promise<DictationSettings | null>;
  getUserStoreValue(key: string): Promise<unknown>;
  getTextStyle(id: string): Promise<TextStyleRecord>;
  finishTranscription(args: FinishArgs): Promise<unknown>;
  logUsage(body: { organization_id: string; usage_type: "transcription"; duration_ms: number; session_id: string }): Promise<unknown>;
  /** The formatted text; rejects when the request fails. */
  smartFormat(body: SmartFormatRequest): Promise<string>;
  platformName(): Promise<string>;
  withDefaultContext(context: SttContext | null | undefined): SttContext;
  track(event: "start_recording" | "finish_recording" | "restyle_recording", organizationId: string | null, properties?: Record<string, unknown>): void;
  reportUserActive(record: { activationSource: "voice_typing"; mode: "voice_typing"; saved: false; durationMs: number; transcriptChars: number }): void;
}

const EVENTS = {
  recordingStarted: "recording_started",
  recordingStopped: "recording_stopped",
  audio: "stream_dictation_audio",
  shortcutUpdated: "shortcut_updated",
  deviceChanged: "audio_device_changed",
  status: "sttws_status_updated",
  message: "transcription_message",
} as const;

const isBuiltInStyle = (id: string) => (BUILT_IN_STYLE_IDS as readonly string[]).includes(id);

class Timeout extends Error {}

function withTimeout<T>(promise: Promise<T>, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Timeout(`no answer within ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

export class DictationController {
  readonly #deps: DictationDependencies;
  #unlisteners: Array<() => void> = [];
  #started = false;

  // Session flags: they serialise dictations.
  #sessionActive = false;
  #stopping = false;
  #startPending = false;
  /** A session that ended on a fatal error: its release still gets a discard. */
  #failedAwaitingRelease = false;
  #generation = 0;

  #organization: string | null = null;
  #settings: DictationSettings | null = null;
  #onboarding: boolean | undefined = undefined;
  #activeApp = "";
  #tokens: DictationTokens = emptyTokens();
  #duration = 0;
  #finishWaiter: (() => void) | null = null;
  #reconnectTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(deps: DictationDependencies) {
    this.#deps = deps;
  }

  /** Registers the window-event listeners (once per page, however often it is called). */
  async start(): Promise<void> {
    if (this.#started) return;
    this.#started = true;
    const d = this.#deps;
    this.#unlisteners = await Promise.all([
      d.listen(EVENTS.recordingStarted, (payload) => {
        const name = (payload as { active_app_name?: unknown } | null)?.active_app_name;
        this.#activeApp = typeof name === "string" ? name : "";
        console.log("[DICTATION]: Recording started event received for app, ", this.#activeApp);
        void this.#startSession();
      }),
      d.listen(EVENTS.recordingStopped, () => {
        console.log("[DICTATION]: Recording stopped event received");
        void this.#stop();
      }),
      // As bytes: the bridge decodes each chunk once for every byte listener (the bars share
      // it), and the client sends them as they are instead of from an array of 3,200 numbers.
      d.listenBytes(EVENTS.audio, (payload) => this.#audio(payload)),
      d.listen(EVENTS.shortcutUpdated, () => {
        console.log("[DICTATION]: Shortcut updated, cleaning up audio state");
        this.#cancelReconnect();
        d.speech.destroy();
        this.#resetTokens();
      }),
      d.listen(EVENTS.deviceChanged, (payload) => console.log("[DICTATION]: Audio device changed event received", { deviceId: payload })),
    ]);
  }

  /** The page ends: listeners go, and a running session is stopped once. */
  async dispose(): Promise<void> {
    for (const unlisten of this.#unlisteners.splice(0)) unlisten();
    this.#started = false;
    await this.#stop();
  }

  // ---- session -----------------------------------------------------------------------------

  async #startSession(): Promise<void> {
    if (this.#stopping) {
      this.#startPending = true;
      return;
    }
    if (this.#sessionActive) return;
    this.#sessionActive = true;
    this.#stopping = false;
    this.#failedAwaitingRelease = false;
    const generation = ++this.#generation;
    const d = this.#deps;
    const [organization, settings, onboarding] = await Promise.all([
      d.selectedOrganizationId().catch(() => null),
      d.loadSettings().catch(() => null),
      d.getUserStoreValue("isVoiceTypingOnboarding").then(
        (v) => v === true,
        () => false,
      ),
    ]);
    this.#organization = organization;
    this.#settings = settings;
    this.#onboarding = onboarding;
    if (!this.#sessionActive || this.#stopping || generation !== this.#generation) {
      this.#sessionActive = false;
      return;
    }
    const hints = settings?.languageHints ?? [];
    d.track("start_recording", organization, { languageHints: hints, languageHintsStrict: hints.length === 1 });
    this.#initSpeech(generation);
    void d.speech.start();
  }

  #initSpeech(generation: number): void {
    const d = this.#deps;
    const settings = this.#settings;
    const hints = settings?.languageHints ?? [];
    const context = d.withDefaultContext(settings?.context);
    const snippetValues = (settings?.snippets ?? []).map((s) => s.value).filter((v) => typeof v === "string" && v.length > 0);
    const config: Partial<SttClientConfiguration> = {
      language_hints: hints,
      language_hints_strict: hints.length === 1,
      context: { ...context, terms: [...(context.terms ?? []), ...snippetValues] },
      translation: settings?.dictationTargetLanguage ? { type: "one_way", target_language: settings.dictationTargetLanguage } : undefined,
    };
    const current = () => generation === this.#generation;
    d.speech.init({
      organizationId: this.#organization,
      config,
      callbacks: {
        onStarted: () => {
          if (!current()) return;
          console.log("[DICTATION]: STTWS Started");
          this.#status("listening");
        },
        onMessage: (message) => {
          if (!current()) return;
          console.log("[DICTATION]: STTWS Received message", { tokens: message.tokens?.length ?? 0, total_audio_proc_ms: message.total_audio_proc_ms, finished: message.finished });
          this.#message(message);
        },
        onFinished: () => {
          if (!current()) return;
          console.log("[DICTATION]: STTWS Finished");
          this.#status("done");
          this.#finishWaiter?.();
        },
        onStateChange: ({ oldState, newState }) => {
          if (!current()) return;
          console.log("[DICTATION] State:", statusOfState(oldState.status), "→", statusOfState(newState.status));
          this.#status(statusOfState(newState.status));
        },
        onError: (status, message, code) => {
          if (!current()) return;
          console.log("[DICTATION] Error:", { status, message, code });
          this.#speechError(status, generation, code);
        },
      },
    });
  }

  #message(message: SttServerMessage): void {
    const tokens = message.tokens ?? [];
    if (!tokens.length) return;
    void this.#deps.emit(EVENTS.message, message);
    mergeTokens(this.#tokens, tokens, this.#settings?.dictationTargetLanguage);
    this.#duration = message.total_audio_proc_ms ?? this.#duration;
  }

  #speechError(status: string, generation: number, code?: number | string): void {
    const d = this.#deps;
    if (this.#stopping) {
      // The service closed or failed after the end-of-audio frame: what it sent so far stays,
      // and the stop goes on with it instead of waiting out the finalize timeout.
      this.#finishWaiter?.();
      return;
    }
    if (this.#sessionActive && status === "websocket_error") {
      console.log("[DICTATION]: WebSocket error during recording, reconnecting in 2s...");
      for (const t of this.#tokens.nonFinal) this.#tokens.final.push({ ...t, is_final: true });
      this.#tokens.nonFinal = [];
      this.#cancelReconnect();
      this.#reconnectTimer = setTimeout(() => {
        this.#reconnectTimer = null;
        if (!this.#sessionActive || this.#stopping || generation !== this.#generation) return;
        d.speech.destroy();
        this.#initSpeech(generation);
        void d.speech.start();
      }, RECONNECT_DELAY_MS);
      return;
    }
    // Signed out (the key request answered 401): the overlay asks the user to sign in, and keeps
    // asking until the release, so the status goes out after the client's own last change.
    const signedOut = status === "api_key_fetch_failed" && code === 401;
    if (!signedOut) this.#status("error");
    this.#finishWaiter?.();
    d.speech.destroy();
    if (signedOut) this.#status("no_api_key");
    this.#resetTokens();
    // The native side waits for a finish command after the release; the release discards.
    if (this.#sessionActive) this.#failedAwaitingRelease = true;
    this.#sessionActive = false;
    this.#stopping = false;
  }

  #audio(payload: unknown): void {
    if (!(payload instanceof Uint8Array) && !Array.isArray(payload)) {
      console.log("[Recorder]: Invalid stream_audio payload");
      return;
    }
    if (this.#stopping) return;
    this.#deps.speech.sendAudio(payload as Uint8Array | number[]);
  }

  async #stop(): Promise<void> {
    if (!this.#sessionActive || this.#stopping) {
      if (this.#failedAwaitingRelease && !this.#sessionActive) {
        this.#failedAwaitingRelease = false;
        await this.#discard();
      }
      return;
    }
    const d = this.#deps;
    this.#stopping = true;
    this.#cancelReconnect();
    try {
      console.log("[DICTATION]: Sending finalize and waiting for server acknowledgment");
      let timer: ReturnType<typeof setTimeout> | undefined;
      const acknowledged = await new Promise<boolean>((resolve) => {
        this.#finishWaiter = () => resolve(true);
        timer = setTimeout(() => resolve(false), FINALIZE_WAIT_MS);
        d.speech.sendFinalize();
      });
      clearTimeout(timer);
      if (!acknowledged) console.warn("[DICTATION]: Finalize timeout reached, proceeding anyway");
      this.#finishWaiter = null;
      console.log("[DICTATION]: Finalize acknowledged or timed out, stopping websocket");
      d.speech.stop();

      const tokens = this.#tokens;
      const text = dictationText(tokens);
      console.log("[DICTATION]: Processing dictation", { characters: text.length });
      if (!this.#organization) {
        console.error("[DICTATION]: No selected organization found");
        await this.#discard();
      } else {
        d.logUsage({ organization_id: this.#organization, usage_type: "transcription", duration_ms: this.#duration, session_id: "desktop_app" }).catch((error: unknown) =>
          console.error("[DICTATION]: Couldn't log usage", error),
        );
        d.speech.destroy();
        if (text) await this.#process(text, [...tokens.final, ...tokens.nonFinal], tokens.original);
        else await this.#discard();
      }
    } catch (error) {
      console.error("[DICTATION]: Stopping error", error);
      await this.#discard();
    } finally {
      this.#resetTokens();
      this.#stopping = false;
      this.#sessionActive = false;
      if (this.#startPending) {
        this.#startPending = false;
        void this.#startSession();
      }
    }
  }

  async #process(text: string, tokens: SttToken[], originalTokens: SttToken[]): Promise<void> {
    const d = this.#deps;
    this.#status("processing");
    try {
      const organization = this.#organization;
      if (!organization) {
        console.error("[DICTATION]: No selected organization found");
        await this.#discard();
        return;
      }
      d.reportUserActive({ activationSource: "voice_typing", mode: "voice_typing", saved: false, durationMs: this.#duration, transcriptChars: text.length });
      const settings = this.#settings ?? (await d.loadSettings().catch(() => null));
      const onboarding = this.#onboarding ?? (await d.getUserStoreValue("isVoiceTypingOnboarding").then((v) => v === true, () => false));
      const method: FinishArgs["text_insertion_method"] = settings?.textInsertionMethod === "by_character" ? "by_character" : "clipboard";
      const common = {
        duration_ms: this.#duration,
        organization_id: organization,
        // The demo of the voice-typing introduction pastes into this program's own fields; the user's
        // clipboard is given back afterwards whatever the setting says.
        restore_clipboard: onboarding ? true : (settings?.restoreClipboard ?? true),
        text_insertion_method: onboarding ? ("clipboard" as const) : method,
        languages: detectedLanguages(tokens).join(","),
        target_app: this.#activeApp,
        translated: Boolean(settings?.dictationTargetLanguage),
      };
      const originalText = joinTokenTexts(originalTokens);
      const unstyled = () => {
        console.log("[DICTATION]: Save unstyled transcription");
        return d.finishTranscription({ ...common, text, original_text: originalText, text_style: "none", color: "", restyled: false });
      };

      const styleId = settings?.textStyle || "plain";
      if (styleId === "none") {
        await unstyled();
        d.track("finish_recording", organization, { durationMs: this.#duration, customStyle: "none" });
        return;
      }
      let custom: TextStyleRecord | null = null;
      if (!isBuiltInStyle(styleId)) {
        try {
          custom = await d.getTextStyle(styleId);
        } catch (error) {
          // The chosen style was deleted since: the text still reaches the user, unstyled.
          console.error("[DICTATION]: Chosen text style not found, finishing unstyled", error);
          await unstyled();
          d.track("finish_recording", organization, { durationMs: this.#duration });
          return;
        }
      }
      const replaced = replaceSnippets(text, settings?.snippets);
      const request: SmartFormatRequest = {
        organization_id: organization,
        text: replaced,
        style_text_type: custom?.prompt ? "plain" : styleId,
        duration_ms: this.#duration,
        custom_prompt: custom?.prompt,
        languages: detectedLanguages(tokens),
        platform: await d.platformName(),
        target_app: this.#activeApp,
      };
      const formatting = withTimeout(d.smartFormat(request), FORMAT_TIMEOUT_MS);
      d.track("finish_recording", organization, { durationMs: this.#duration, customStyle: custom?.name });
      let formatted: string;
      try {
        formatted = await formatting;
      } catch (error) {
        console.error("[DICTATION]: Style text error", error instanceof Timeout ? error.message : error);
        await unstyled();
        return;
      }
      await d.finishTranscription({
        ...common,
        text: formatted,
        original_text: settings?.dictationTargetLanguage ? originalText : text,
        text_style: styleId,
        color: custom?.color ?? "",
        restyled: false,
      });
    } catch (error) {
      console.error("[DICTATION]: Error smart formatting:", error);
    } finally {
      this.#status("done");
    }
  }

  async #discard(): Promise<void> {
    console.log("[DICTATION]: Discard transcription");
    try {
      await this.#deps.finishTranscription({
        text: "",
        original_text: "",
        text_style: "",
        color: "",
        duration_ms: 0,
        restyled: false,
        organization_id: "",
        restore_clipboard: false,
        text_insertion_method: "clipboard",
        languages: "",
        target_app: "",
        translated: false,
      });
    } catch (error) {
      console.error("[DICTATION]: Discard failed", error);
    }
  }

  // ---- helpers -----------------------------------------------------------------------------

  #status(status: SttStatus): void {
    void this.#deps.emit(EVENTS.status, { status }).catch(() => {});
  }

  #resetTokens(): void {
    this.#tokens = emptyTokens();
    this.#duration = 0;
    this.#finishWaiter = null;
  }

  #cancelReconnect(): void {
    if (this.#reconnectTimer !== null) clearTimeout(this.#reconnectTimer);
    this.#reconnectTimer = null;
  }
}
