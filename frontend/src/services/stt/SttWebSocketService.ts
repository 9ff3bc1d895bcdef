// The client of the real-time recognition service: one per window (`instance`), never freed. It
// fetches a temporary key, opens one WebSocket, sends the start message, streams 16 kHz mono PCM as
// binary frames (buffering while the socket is not open), ends the audio with an empty text frame
// and hands every server message to its listeners. Callers decide about reconnection.
// Everything runs on the page's event loop; listeners run synchronously and may re-enter.
import {
  SttClientState,
  type SttConfig,
  type SttError,
  type SttHealth,
  type SttServerMessage,
  type SttStateRecord,
  type TemporaryKeyAnswer,
} from "./types";

export const DEFAULT_MODEL = "stt-rt-v4";
export const HEALTH_CHECK_MS = 500;
const UNSTABLE_BACKLOG_MS = 8000;
const SAMPLE_RATE = 16000;
const OPEN = 1; // WebSocket.OPEN

export interface SttStartMessage {
  api_key: string;
  model: string;
  audio_format: "pcm_s16le";
  sample_rate: number;
  num_channels: number;
  language_hints: string[];
  enable_speaker_diarization: boolean;
  enable_language_identification: boolean;
  enable_endpoint_detection: boolean;
  context?: SttConfig["context"];
  translation?: SttConfig["translation"];
}

export interface SttClientConfiguration extends SttConfig {
  maxBufferChunks: number;
  /** Age limit of buffered chunks; 0 switches it off. */
  bufferTTLms: number;
}

export interface SttCallbacks {
  onStateChange?: (change: { oldState: SttStateRecord; newState: SttStateRecord }) => void;
  onMessage?: (message: SttServerMessage) => void;
  onError?: (status: SttError["status"], message: string, errorCode?: number | string) => void;
  onStarted?: () => void;
  onFinished?: () => void;
}

export interface SttEvents {
  stateChange: { oldState: SttStateRecord; newState: SttStateRecord };
  partialResult: SttServerMessage;
  error: SttError;
  started: undefined;
  finished: undefined;
  health: SttHealth;
}
export type SttEventName = keyof SttEvents;
type Listener<E extends SttEventName> = (payload: SttEvents[E]) => void;

/** What the client needs from the outside; the page's own by default, fakes in tests. */
export interface SttDependencies {
  /** The temporary key answer for an organization; rejects when the request fails. */
  fetchTemporaryKey(organizationId: string | null): Promise<TemporaryKeyAnswer | null | undefined>;
  createWebSocket(url: string): WebSocket;
  /** The service's address when the key answer names none. */
  defaultWebSocketUrl(): string;
  now(): number;
}

interface BufferedChunk {
  data: Uint8Array;
  unixTime: number;
}

function withoutKey<T extends object>(value: T | null | undefined): Omit<T, "api_key"> | null | undefined {
  if (!value || typeof value !== "object") return value;
  const copy = { ...value } as T & { api_key?: unknown };
  delete copy.api_key;
  return copy;
}

function errorText(error: unknown): string | undefined {
  if (error instanceof Error) return error.message || undefined;
  if (typeof error === "string") return error || undefined;
  if (error && typeof error === "object" && "message" in error && typeof error.message === "string") return error.message || undefined;
  return undefined;
}

/** Whether a failed request was refused for want of a valid sign-in (an HTTP 401 answer). */
function refusedSignIn(error: unknown): boolean {
  return !!error && typeof error === "object" && "status" in error && error.status === 401;
}

export class SttWebSocketService {
  static #instance: SttWebSocketService | undefined;
  static #defaultDependencies: (() => SttDependencies) | undefined;

  /** Tells `instance` how to reach the back end and the network (set once by the page's services). */
  static useDefaultDependencies(make: () => SttDependencies): void {
    SttWebSocketService.#defaultDependencies = make;
  }

  /** This window's client, created on first use. */
  static get instance(): SttWebSocketService {
    if (!SttWebSocketService.#instance) {
      const make = SttWebSocketService.#defaultDependencies;
      if (!make) throw new Error("speech client used before its dependencies were set");
      SttWebSocketService.#instance = new SttWebSocketService(make());
    }
    return SttWebSocketService.#instance;
  }

  websocket: WebSocket | null = null;
  currentState: SttStateRecord = { status: SttClientState.Idle, lastError: null };
  currentError: SttError | null = null;
  configuration: SttClientConfiguration = { maxBufferChunks: 1000, bufferTTLms: 5000 };
  organizationId: string | null = null;
  lastRequestPayload: SttStartMessage | null = null;
  isCurrentlyStarting = false;
  audioChunkBuffer: BufferedChunk[] = [];
  totalSentAudioMs = 0;
  totalProcessedAudioMs = 0;
  currentHealthStatus: SttHealth = "healthy";

  readonly #deps: SttDependencies;
  readonly #listeners = new Map<SttEventName, Set<Listener<SttEventName>>>();
  #healthTimer: ReturnType<typeof setInterval> | null = null;
  #keyAnswer: TemporaryKeyAnswer | null = null;
  #startSequence = 0;

  constructor(deps: SttDependencies) {
    this.#deps = deps;
  }

  // ---- public operations -------------------------------------------------------------------

  init({ organizationId, config, callbacks }: { organizationId: string | null; config?: Partial<SttClientConfiguration>; callbacks?: SttCallbacks }): this {
    // A key present without a value replaces the current one too.
    if (config) this.configuration = { ...this.configuration, ...config };
    this.organizationId = organizationId;
    if (callbacks) {
      this.#listeners.clear();
      if (callbacks.onStateChange) this.on("stateChange", callbacks.onStateChange);
      if (callbacks.onMessage) this.on("partialResult", callbacks.onMessage);
      const onError = callbacks.onError;
      if (onError) this.on("error", (e) => onError(e.status, e.message, e.errorCode));
      if (callbacks.onStarted) this.on("started", callbacks.onStarted);
      if (callbacks.onFinished) this.on("finished", callbacks.onFinished);
    }
    return this;
  }

  async start(): Promise<void> {
    this.lastRequestPayload = null;
    this.audioChunkBuffer = [];
    const status = this.currentState.status;
    if (this.isCurrentlyStarting || status === SttClientState.Connected || status === SttClientState.Connecting) return;
    this.isCurrentlyStarting = true;
    const sequence = ++this.#startSequence;
    this.#setState(SttClientState.Connecting);

    let answer: TemporaryKeyAnswer | null | undefined;
    let requestFailure: unknown;
    try {
      answer = await this.#deps.fetchTemporaryKey(this.organizationId);
    } catch (error) {
      requestFailure = error;
      console.error("[STT]: Could not get api key", error);
      answer = null;
    }
    console.log("[STT]: getApiKey in fetchApiKeyData", withoutKey(answer));
    console.log("[STT]: api key data", withoutKey(answer));

    // A stop, a destroy or a newer start while the key was on its way ends this start: a
    // stopped client must not connect, and only the newest start may open a socket.
    if (sequence !== this.#startSequence || this.currentState.status !== SttClientState.Connecting) {
      if (sequence === this.#startSequence) this.isCurrentlyStarting = false;
      return;
    }
    if (!answer) {
      // The request failed: the session ends in Error with an event, so that callers do not
      // wait for ever on a client that stays Connecting without a socket.
      this.isCurrentlyStarting = false;
      const error: SttError = { status: "api_key_fetch_failed", message: errorText(requestFailure) ?? "Could not get a temporary API key" };
      // A refused sign-in is told apart: the user can mend it by signing in again.
      const signedOut = refusedSignIn(requestFailure);
      if (signedOut) error.errorCode = 401;
      this.#report(error);
      this.#setState(SttClientState.Error, error);
      if (signedOut) this.#setState(SttClientState.Unauthorized);
      return;
    }
    if (!answer.api_key) {
      const error: SttError = { status: "api_key_fetch_failed", message: "The temporary key answer carries no API key" };
      this.#report(error);
      this.#setState(SttClientState.Error, error);
      this.#setState(SttClientState.Unauthorized);
      this.isCurrentlyStarting = false;
      return;
    }
    this.#keyAnswer = answer;
    try {
      this.#openConnection(answer);
    } catch (error) {
      this.isCurrentlyStarting = false;
      const failure: SttError = { status: "websocket_error", message: errorText(error) ?? "Failed to create WebSocket" };
      this.#report(failure);
      this.#setState(SttClientState.Error, failure);
    }
  }

  stop(): void {
    this.#startSequence++;
    const status = this.currentState.status;
    if (status === SttClientState.Idle || status === SttClientState.Canceled || status === SttClientState.Closed) return;
    this.#setState(SttClientState.Canceled);
    this.#cleanUp();
  }

  destroy(): void {
    this.stop();
    this.#listeners.clear();
    this.audioChunkBuffer = [];
    this.currentState = { status: SttClientState.Idle, lastError: null };
    this.currentError = null;
  }

  sendAudio(bytes: Uint8Array | ArrayLike<number>): void {
    const data = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes);
    const socket = this.websocket;
    if (socket && socket.readyState === OPEN) {
      try {
        socket.send(data);
        this.#countSent(data);
        return;
      } catch {
        // falls through to the buffer
      }
    }
    this.audioChunkBuffer.push({ data, unixTime: this.#deps.now() });
    this.#prune();
  }

  sendFinalize(): void {
    const socket = this.websocket;
    if (!socket || socket.readyState !== OPEN) return;
    try {
      socket.send("");
    } catch {
      // the close or error event reports the broken socket
    }
  }

  on<E extends SttEventName>(event: E, listener: Listener<E>): () => void {
    let set = this.#listeners.get(event);
    if (!set) {
      set = new Set();
      this.#listeners.set(event, set);
    }
    set.add(listener as Listener<SttEventName>);
    return () => this.off(event, listener);
  }

  off<E extends SttEventName>(event: E, listener: Listener<E>): void {
    this.#listeners.get(event)?.delete(listener as Listener<SttEventName>);
  }

  // ---- connection --------------------------------------------------------------------------

  #openConnection(answer: TemporaryKeyAnswer): void {
    this.#detachAndClose();
    const url = answer.websocket_url || this.#deps.defaultWebSocketUrl();
    const socket = this.#deps.createWebSocket(url);
    socket.binaryType = "arraybuffer";
    this.websocket = socket;
    socket.onopen = () => {
      if (socket === this.websocket) this.#opened(socket);
    };
    socket.onmessage = (event: MessageEvent) => {
      if (socket === this.websocket) this.#message(event.data);
    };
    socket.onerror = (event: Event) => {
      if (socket === this.websocket) this.#socketError(event);
    };
    socket.onclose = () => {
      if (socket === this.websocket) this.#socketClosed();
    };
  }

  #startMessage(answer: TemporaryKeyAnswer): SttStartMessage {
    const c = this.configuration;
    const message: SttStartMessage = {
      api_key: answer.api_key ?? "",
      model: answer.model || DEFAULT_MODEL,
      audio_format: "pcm_s16le",
      sample_rate: SAMPLE_RATE,
      num_channels: 1,
      language_hints: c.language_hints ?? [],
      enable_speaker_diarization: c.enable_speaker_diarization ?? true,
      enable_language_identification: c.enable_language_identification ?? true,
      enable_endpoint_detection: c.enable_endpoint_detection ?? false,
    };
    if (c.context) message.context = c.context;
    if (c.translation) message.translation = c.translation;
    return message;
  }

  #opened(socket: WebSocket): void {
    const message = this.#startMessage(this.#keyAnswer ?? {});
    this.lastRequestPayload = message;
    console.log("[STT] Sending handshake payload", withoutKey(message));
    try {
      socket.send(JSON.stringify(message));
    } catch (error) {
      console.error("[STT] Failed to send handshake:", error);
    }
    this.#setState(SttClientState.Connected);
    this.#emit("started", undefined);
    this.#flush();
    this.isCurrentlyStarting = false;
    this.totalSentAudioMs = 0;
    this.totalProcessedAudioMs = 0;
    this.#startHealthCheck();
  }

  #message(data: unknown): void {
    if (typeof data !== "string") return;
    let message: SttServerMessage;
    try {
      message = JSON.parse(data) as SttServerMessage;
    } catch {
      return;
    }
    if (!message || typeof message !== "object") return;
    if (typeof message.total_audio_proc_ms === "number") this.totalProcessedAudioMs = message.total_audio_proc_ms;
    if (message.error_message) {
      const error: SttError = { status: "api_error", message: message.error_message, errorCode: message.error_code };
      this.#report(error);
      this.#setState(SttClientState.Error, error);
      this.#cleanUp();
      return;
    }
    this.#emit("partialResult", message);
    if (message.finished === true) {
      this.#setState(SttClientState.Closed);
      this.#emit("finished", undefined);
      this.#cleanUp();
    }
  }

  #socketError(event: Event): void {
    const carried = (event as Event & { message?: unknown }).message;
    const error: SttError = { status: "websocket_error", message: typeof carried === "string" && carried ? carried : "WebSocket error" };
    this.#report(error);
    this.#setState(SttClientState.Error, error);
    this.isCurrentlyStarting = false;
    this.#cleanUp();
  }

  #socketClosed(): void {
    this.#stopHealthCheck();
    this.isCurrentlyStarting = false;
    const status = this.currentState.status;
    if (status !== SttClientState.Canceled && status !== SttClientState.Closed) this.#report({ status: "websocket_error", message: "WebSocket closed unexpectedly" });
    this.#cleanUp();
  }

  // ---- audio -------------------------------------------------------------------------------

  #countSent(data: Uint8Array): void {
    const rate = this.lastRequestPayload?.sample_rate;
    if (rate) this.totalSentAudioMs += (data.byteLength / 2 / rate) * 1000;
  }

  #prune(): void {
    const ttl = this.configuration.bufferTTLms;
    if (ttl > 0) {
      const oldest = this.#deps.now() - ttl;
      this.audioChunkBuffer = this.audioChunkBuffer.filter((chunk) => chunk.unixTime >= oldest);
    }
    const max = this.configuration.maxBufferChunks;
    if (this.audioChunkBuffer.length > max) this.audioChunkBuffer.splice(0, this.audioChunkBuffer.length - max);
  }

  #flush(): void {
    const socket = this.websocket;
    if (!socket || socket.readyState !== OPEN) return;
    this.#prune();
    while (this.audioChunkBuffer.length) {
      const chunk = this.audioChunkBuffer.shift()!;
      try {
        socket.send(chunk.data);
        this.#countSent(chunk.data);
      } catch {
        this.audioChunkBuffer.unshift(chunk);
        return;
      }
    }
  }

  // ---- health ------------------------------------------------------------------------------

  #startHealthCheck(): void {
    this.#stopHealthCheck();
    this.#healthTimer = setInterval(() => {
      let health: SttHealth = "healthy";
      if (this.currentState.status !== SttClientState.Connected) health = "dropped";
      else if (this.totalSentAudioMs - this.totalProcessedAudioMs > UNSTABLE_BACKLOG_MS) health = "unstable";
      this.#setHealth(health);
    }, HEALTH_CHECK_MS);
  }

  #stopHealthCheck(): void {
    if (this.#healthTimer !== null) clearInterval(this.#healthTimer);
    this.#healthTimer = null;
    this.#setHealth("healthy");
  }

  #setHealth(health: SttHealth): void {
    if (health === this.currentHealthStatus) return;
    this.currentHealthStatus = health;
    this.#emit("health", health);
  }

  // ---- state, events, clean-up -------------------------------------------------------------

  #setState(status: SttClientState, lastError: SttError | null = null): void {
    const oldState = this.currentState;
    const newState = { status, lastError: status === SttClientState.Error ? lastError : null };
    this.currentState = newState;
    this.#emit("stateChange", { oldState, newState });
  }

  #report(error: SttError): void {
    this.currentError = error;
    this.#emit("error", error);
  }

  #emit<E extends SttEventName>(event: E, payload: SttEvents[E]): void {
    const set = this.#listeners.get(event);
    if (!set) return;
    for (const listener of [...set]) {
      try {
        (listener as Listener<E>)(payload);
      } catch (error) {
        console.error(`[STT] Error in ${event} listener:`, error);
      }
    }
  }

  #detachAndClose(): void {
    const socket = this.websocket;
    if (!socket) return;
    socket.onopen = null;
    socket.onmessage = null;
    socket.onerror = null;
    socket.onclose = null;
    try {
      socket.close();
    } catch (error) {
      console.error("[STT] Error closing WebSocket:", error);
    }
    this.websocket = null;
  }

  #cleanUp(): void {
    this.isCurrentlyStarting = false;
    this.#stopHealthCheck();
    this.#detachAndClose();
    this.totalSentAudioMs = 0;
    this.totalProcessedAudioMs = 0;
  }
}
