// Playback of a kept recording that reads only what it plays: the file's layout from its head,
// then a few seconds of samples at a time, just ahead of the position, through the "stream"
// scheme, played as back-to-back buffers of one Web Audio graph (buffers → volume → analyser →
// speakers). Opening any length of recording costs one small read; a seek costs one read of
// half a second; memory holds a few seconds of samples.
//
// It offers the part of a media element the player needs: currentTime (settable: a seek),
// duration, paused, playbackRate, volume, muted, play(), pause(), and the element's events
// ("loadedmetadata", "durationchange", "canplay", "play", "waiting", "playing", "timeupdate",
// "seeking", "seeked", "pause", "ended", "ratechange", "error"). Everything runs on the page's
// thread; the audio context's own thread only plays the buffers handed to it.
import type { Playback, PlaybackEvent } from "./playback";
import { PlaybackOutput } from "./playbackOutput";
import { decodeFrames, readRecordingFrames, readRecordingLayout, type RecordingLayout } from "../../platform/recordings";

/** Seconds of sound read first after a start or a seek: small, so that the sound starts at once. */
const FIRST_READ_S = 0.5;
/** Seconds of sound per later read, at normal speed (a faster rate reads proportionally more). */
const READ_S = 4;
/** Seconds of context time kept scheduled ahead of what is heard. */
const AHEAD_S = 6;
/** Delay between a buffer's arrival and its start, so that its first samples are not late. */
const START_DELAY_S = 0.02;
/** How often, in ms, the position is reported and the reading topped up (an element's pace). */
const TICK_MS = 250;


export class RecordingPlayback extends PlaybackOutput implements Playback {
  /** The failure that stopped loading or playing, if any. */
  error: Error | null = null;

  private layout: RecordingLayout | null = null;
  private readonly abort = new AbortController();
  private closed = false;

  private isPaused = true;
  private rate = 1;
  /** Position while paused, and where a start or seek begins. */
  private position = 0;

  // While playing: the sound of media time `anchorMedia` is heard at context time `anchorContext`;
  // buffers are scheduled up to `scheduledUntil` (context time) and read up to frame `nextFrame`.
  private run = 0;
  private started = false;
  private anchorMedia = 0;
  private anchorContext = 0;
  private scheduledUntil = 0;
  private nextFrame = 0;
  private reading = false;
  private readonly sources = new Set<AudioBufferSourceNode>();
  private ticker: ReturnType<typeof setInterval> | undefined;
  private warmUp: ReturnType<typeof setTimeout> | undefined;

  /** `layout`: the file's layout when its head was already read; read here otherwise. */
  constructor(
    private readonly recordingId: string,
    layout?: RecordingLayout,
  ) {
    super();
    (layout ? Promise.resolve(layout) : readRecordingLayout(recordingId, this.abort.signal)).then(
      (layout) => {
        if (this.closed) return;
        this.layout = layout;
        this.emit("durationchange");
        this.emit("loadedmetadata");
        this.emit("canplay");
        if (!this.isPaused) this.startAt(this.position);
        // The audio context is made once the duration is on screen, suspended (the autoplay
        // policy lets it run only from the click on Play): the sound system's first start in a
        // page holds the page's thread for seconds, better paid now than between the click and
        // the sound.
        this.warmUp = setTimeout(() => {
          if (!this.closed) this.ensureGraph();
        }, 0);
      },
      (error: unknown) => this.fail(error),
    );
  }

  get duration(): number {
    return this.layout ? this.layout.frames / this.layout.sampleRate : Number.NaN;
  }

  get paused(): boolean {
    return this.isPaused;
  }

  /** Nothing heard yet since the last start or seek: the sound is on its way. */
  get waiting(): boolean {
    return !this.isPaused && !this.started;
  }

  get currentTime(): number {
    if (this.isPaused || !this.started || !this.context || !this.layout) return this.position;
    const heard = this.anchorMedia + Math.max(0, this.context.currentTime - this.anchorContext) * this.rate;
    // Never ahead of what was handed to the speakers (a late read stalls the position too).
    return Math.min(heard, this.nextFrame / this.layout.sampleRate, this.duration);
  }

  set currentTime(value: number) {
    const duration = this.duration;
    const target = Math.max(0, Number.isFinite(duration) ? Math.min(value, duration) : value);
    this.emit("seeking");
    if (this.isPaused || !this.layout) {
      this.position = target;
      this.emit("timeupdate");
      this.emit("seeked");
      return;
    }
    this.startAt(target);
  }

  get playbackRate(): number {
    return this.rate;
  }

  set playbackRate(value: number) {
    if (!(value > 0) || value === this.rate) return;
    const at = this.currentTime;
    this.rate = value;
    this.emit("ratechange");
    if (!this.isPaused && this.layout) this.startAt(at);
  }

  /** Starts playing; call it from the user's click, where the autoplay policy lets sound start. */
  play(): void {
    if (this.closed || !this.isPaused) return;
    if (!this.ensureGraph()) return;
    this.isPaused = false;
    if (this.context?.state === "suspended") this.context.resume().catch((error: unknown) => console.error("[AudioPlayer] Could not resume audio:", error));
    this.emit("play");
    if (this.layout && this.position >= this.duration) this.position = 0;
    this.ticker = setInterval(() => this.tick(), TICK_MS);
    if (this.layout) this.startAt(this.position);
    else this.emit("waiting");
  }

  pause(): void {
    if (this.isPaused) return;
    this.position = this.currentTime;
    this.stopSound();
    this.rest();
    this.emit("timeupdate");
    this.emit("pause");
  }

  /** A context left running renders silence on its own thread: suspend it while nothing plays. */
  private rest(): void {
    if (this.context?.state === "running") this.context.suspend().catch(() => {});
  }

  /** Stops for good and lets go of the audio context; the object is spent. */
  close(): void {
    if (this.closed) return;
    this.stopSound();
    this.closed = true;
    clearTimeout(this.warmUp);
    this.abort.abort();
    this.closeOutput();
  }

  private emit(type: PlaybackEvent): void {
    if (!this.closed) this.dispatchEvent(new Event(type));
  }

  private fail(error: unknown): void {
    if (this.closed) return;
    this.error = error instanceof Error ? error : new Error(String(error));
    if (!this.isPaused) {
      this.position = this.currentTime;
      this.stopSound();
      this.emit("pause");
    }
    this.emit("error");
  }

  private ensureGraph(): boolean {
    if (this.context) return true;
    try {
      this.makeOutput();
      return true;
    } catch (error) {
      console.error("[AudioPlayer] Web Audio setup failed:", error);
      this.fail(error);
      return false;
    }
  }

  private stopSound(): void {
    this.isPaused = true;
    this.run++;
    this.started = false;
    this.reading = false;
    clearInterval(this.ticker);
    this.ticker = undefined;
    for (const source of this.sources) {
      source.onended = null;
      try {
        source.stop();
      } catch {
        // never started: nothing to stop
      }
      source.disconnect();
    }
    this.sources.clear();
  }

  /** (Re)starts the sound at media time `at` (seconds): drops what was scheduled, reads afresh. */
  private startAt(at: number): void {
    const layout = this.layout;
    if (!layout) return;
    for (const source of this.sources) {
      source.onended = null;
      try {
        source.stop();
      } catch {
        // never started
      }
      source.disconnect();
    }
    this.sources.clear();
    this.run++;
    this.started = false;
    this.reading = false;
    this.position = at;
    this.anchorMedia = at;
    this.nextFrame = Math.min(Math.floor(at * layout.sampleRate), layout.frames);
    this.emit("waiting");
    this.topUp();
  }

  private tick(): void {
    if (this.isPaused || !this.context || !this.layout) return;
    if (this.started && this.nextFrame >= this.layout.frames && this.context.currentTime >= this.scheduledUntil) {
      this.position = this.duration;
      this.stopSound();
      this.rest();
      this.emit("timeupdate");
      this.emit("pause");
      this.emit("ended");
      return;
    }
    if (this.started) this.emit("timeupdate");
    this.topUp();
  }

  /** Reads the next stretch of sound when less than AHEAD_S is scheduled; one read at a time. */
  private topUp(): void {
    const layout = this.layout;
    const context = this.context;
    if (this.isPaused || this.reading || !layout || !context || this.nextFrame >= layout.frames) return;
    if (this.started && this.scheduledUntil - context.currentTime >= AHEAD_S) return;
    const run = this.run;
    const seconds = (this.started ? READ_S : FIRST_READ_S) * Math.max(1, this.rate);
    const first = this.nextFrame;
    const count = Math.max(1, Math.round(seconds * layout.sampleRate));
    this.reading = true;
    readRecordingFrames(this.recordingId, layout, first, count, this.abort.signal).then(
      ({ bytes, frames }) => {
        if (run !== this.run || this.closed) return;
        this.reading = false;
        this.schedule(bytes, frames, first);
        this.topUp();
      },
      (error: unknown) => {
        if (run !== this.run || this.closed) return;
        this.reading = false;
        console.error("[AudioPlayer] Error reading recording:", error);
        this.fail(error);
      },
    );
  }

  private schedule(bytes: ArrayBuffer, frames: number, first: number): void {
    const layout = this.layout!;
    const context = this.context!;
    if (frames === 0) {
      // The file ended sooner than its layout said: play what there was.
      this.nextFrame = layout.frames;
      return;
    }
    // Decoded straight into the buffer's own arrays: no samples are copied twice.
    const buffer = context.createBuffer(layout.channels, frames, layout.sampleRate);
    decodeFrames(bytes, layout, frames, Array.from({ length: layout.channels }, (_, channel) => buffer.getChannelData(channel)));
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.playbackRate.value = this.rate;
    source.connect(this.gain!);
    const now = context.currentTime;
    const wasStarted = this.started;
    if (!this.started || this.scheduledUntil < now + 0.005) {
      // The first sound of a start or seek, or a read that came too late: hear it from now on.
      this.anchorMedia = first / layout.sampleRate;
      this.anchorContext = now + START_DELAY_S;
      this.scheduledUntil = this.anchorContext;
      this.started = true;
    }
    source.start(this.scheduledUntil);
    this.scheduledUntil += frames / layout.sampleRate / this.rate;
    this.nextFrame = first + frames;
    this.sources.add(source);
    source.onended = () => {
      this.sources.delete(source);
      source.disconnect();
    };
    if (!wasStarted) {
      this.emit("playing");
      this.emit("seeked");
      this.emit("timeupdate");
    }
  }
}
