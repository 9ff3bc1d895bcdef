// Playback of a kept compressed recording (a picked OGG, MP3, M4A, FLAC…): the whole file is read
// through the "stream" scheme into a Blob (compressed, an hour is tens of MB) and played by a
// media element routed through one Web Audio graph (element → volume → analyser → speakers), so
// the frequency bars read it as they read a WAV recording's sound. Never decoded whole into
// samples.
//
// The duration is the decoded audio's, from the native side: an element's metadata can say more
// than the file holds (a 3.66 s OGG file reports 5 s), so the position is capped at it and the end
// comes there. Everything runs on the page's thread.
import { invokeCommand, IpcCommand } from "../../platform/ipc";
import { readRecordingBlob, type RecordingPart } from "../../platform/recordings";
import { attachMediaSource, releaseMediaSource } from "./mediaSource";
import type { Playback, PlaybackEvent } from "./playback";
import { PlaybackOutput } from "./playbackOutput";

/** The element's events passed on as they come ("pause" and "ended" also at the decoded end). */
const FORWARDED: PlaybackEvent[] = ["play", "waiting", "playing", "seeking", "seeked", "pause", "ended", "ratechange"];

export class ElementPlayback extends PlaybackOutput implements Playback {
  error: Error | null = null;

  private readonly element = new Audio();
  private readonly abort = new AbortController();
  private blobUrl: string | null = null;
  /** Seconds of decoded audio, from the native side; NaN until known. */
  private decoded = Number.NaN;
  private elementReady = false;
  private announced = false;
  private closed = false;

  /** `head`: the file's first part, already read; `filePath`: the file on this computer. */
  constructor(recordingId: string, filePath: string, head: RecordingPart) {
    super();
    const element = this.element;
    element.preload = "auto";
    for (const type of FORWARDED) element.addEventListener(type, () => this.emit(type));
    element.addEventListener("timeupdate", () => this.onTimeUpdate());
    element.addEventListener("loadedmetadata", () => {
      this.elementReady = true;
      this.announce();
    });
    element.addEventListener("error", () => {
      // A source let go on close makes the element fail too: that is no fault.
      if (this.closed || !element.getAttribute("src")) return;
      this.fail(new Error(element.error?.message || `the recording cannot be played (media error ${element.error?.code ?? "?"})`));
    });

    invokeCommand<number>(IpcCommand.GET_AUDIO_DURATION, { filePath }).then(
      (ms) => {
        if (this.closed) return;
        if (Number.isFinite(ms) && ms > 0) this.decoded = ms / 1000;
        else console.error("[AudioPlayer] No decoded duration for recording:", ms);
        this.announce();
      },
      (error: unknown) => {
        if (this.closed) return;
        // The element's own duration is then the best there is.
        console.error("[AudioPlayer] Could not read the recording's duration:", error);
        this.decoded = 0;
        this.announce();
      },
    );
    readRecordingBlob(recordingId, head, this.abort.signal).then(
      (blob) => {
        if (this.closed) return;
        this.blobUrl = URL.createObjectURL(blob);
        attachMediaSource(element, this.blobUrl);
      },
      (error: unknown) => {
        if (this.closed) return;
        console.error("[AudioPlayer] Error reading recording:", error);
        this.fail(error);
      },
    );
  }

  get duration(): number {
    if (!this.announced) return Number.NaN;
    return this.decoded > 0 ? this.decoded : this.element.duration;
  }

  get paused(): boolean {
    return this.element.paused;
  }

  get waiting(): boolean {
    return !this.element.paused && this.element.readyState < HTMLMediaElement.HAVE_FUTURE_DATA;
  }

  get currentTime(): number {
    const duration = this.duration;
    return Number.isFinite(duration) ? Math.min(this.element.currentTime, duration) : this.element.currentTime;
  }

  set currentTime(value: number) {
    const duration = this.duration;
    this.element.currentTime = Math.max(0, Number.isFinite(duration) ? Math.min(value, duration) : value);
  }

  get playbackRate(): number {
    return this.element.playbackRate;
  }

  set playbackRate(value: number) {
    if (value > 0) this.element.playbackRate = value;
  }

  play(): void {
    if (this.closed || !this.element.paused) return;
    this.ensureGraph();
    if (this.context?.state === "suspended") this.context.resume().catch((error: unknown) => console.error("[AudioPlayer] Could not resume audio:", error));
    const duration = this.duration;
    if (Number.isFinite(duration) && this.element.currentTime >= duration) this.element.currentTime = 0;
    this.element.play().catch((error: unknown) => {
      // A pause or a close before the sound started rejects the promise too: that is no fault.
      if (this.closed || (error instanceof DOMException && error.name === "AbortError")) return;
      console.error("[AudioPlayer] Could not play recording:", error);
      this.fail(error);
    });
  }

  pause(): void {
    this.element.pause();
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.abort.abort();
    releaseMediaSource(this.element, this.blobUrl);
    this.blobUrl = null;
    this.closeOutput();
  }

  private emit(type: PlaybackEvent): void {
    if (!this.closed) this.dispatchEvent(new Event(type));
  }

  private fail(error: unknown): void {
    if (this.closed) return;
    this.error = error instanceof Error ? error : new Error(String(error));
    if (!this.element.paused) this.element.pause();
    this.emit("error");
  }

  /** The duration is told once the element can play and the decoded length is known. */
  private announce(): void {
    if (this.announced || !this.elementReady || Number.isNaN(this.decoded)) return;
    this.announced = true;
    this.emit("durationchange");
    this.emit("loadedmetadata");
    this.emit("canplay");
  }

  private onTimeUpdate(): void {
    // The element may play on past the decoded end (its metadata said more): the end is there.
    const duration = this.duration;
    if (!this.element.paused && this.decoded > 0 && this.element.currentTime >= duration) {
      this.element.pause();
      this.element.currentTime = duration;
      this.emit("timeupdate");
      this.emit("ended");
      return;
    }
    this.emit("timeupdate");
  }

  /** The graph is made at the first play, inside the click, where its context may run. */
  private ensureGraph(): void {
    if (this.context) return;
    try {
      this.makeOutput((context) => context.createMediaElementSource(this.element));
    } catch (error) {
      // The element then plays straight to the speakers, without bars.
      console.error("[AudioPlayer] Web Audio setup failed:", error);
    }
  }

  /** Through the graph the gain sets the level; without one (not made yet, or failed) the element does. */
  protected override applyGain(): void {
    const level = this.heardLevel;
    if (this.gain) {
      this.gain.gain.value = level;
      this.element.volume = 1;
    } else this.element.volume = level;
  }
}
