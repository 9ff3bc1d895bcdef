// What the player bar and its frequency bars use of a recording's playback: the part of a media
// element they need, plus the analyser the bars read. Two kinds stand behind it, chosen by the
// file's head (see openPlayback): a WAV file read by ranges (RecordingPlayback) and a compressed
// file played by a media element (ElementPlayback). Both run on the page's thread.

export type PlaybackEvent =
  | "loadedmetadata"
  | "durationchange"
  | "canplay"
  | "play"
  | "waiting"
  | "playing"
  | "timeupdate"
  | "seeking"
  | "seeked"
  | "pause"
  | "ended"
  | "ratechange"
  | "error";

export interface Playback extends EventTarget {
  /** The analyser the frequency bars read; null until the first play. */
  readonly analyser: AnalyserNode | null;
  /** The failure that stopped loading or playing, if any. */
  readonly error: Error | null;
  /** Seconds; NaN until known. */
  readonly duration: number;
  readonly paused: boolean;
  /** Playing, but nothing heard yet since the last start or seek. */
  readonly waiting: boolean;
  /** Seconds; setting it seeks. */
  currentTime: number;
  playbackRate: number;
  volume: number;
  muted: boolean;
  /** Starts playing; call it from the user's click, where the autoplay policy lets sound start. */
  play(): void;
  pause(): void;
  /** Stops for good and lets go of what it holds; the object is spent. */
  close(): void;
}
