// The way out that both kinds of playback share: the level and mute the player bar sets, a gain
// that applies them, and the analyser the frequency bars read, in front of the speakers
// (… → gain → analyser → speakers). Runs on the page's thread.

/** The analyser's FFT size: the frequency bars' bands are laid out over its bins. */
export const ANALYSER_FFT_SIZE = 1024;
const SMOOTHING = 0.5;

export abstract class PlaybackOutput extends EventTarget {
  /** The analyser the frequency bars read; null until the first play. */
  analyser: AnalyserNode | null = null;
  protected context: AudioContext | null = null;
  protected gain: GainNode | null = null;
  private level = 1;
  private silenced = false;

  get volume(): number {
    return this.level;
  }

  set volume(value: number) {
    this.level = Math.min(Math.max(value, 0), 1);
    this.applyGain();
  }

  get muted(): boolean {
    return this.silenced;
  }

  set muted(value: boolean) {
    this.silenced = value;
    this.applyGain();
  }

  /** What is heard: the level, or 0 while muted. */
  protected get heardLevel(): number {
    return this.silenced ? 0 : this.level;
  }

  /**
   * Makes the context with its gain and analyser, with `feed`'s node (made in that context) going
   * into the gain, and applies the level. Throws where Web Audio cannot run, leaving nothing made.
   */
  protected makeOutput(feed?: (context: AudioContext) => AudioNode): void {
    const context = new AudioContext();
    let gain: GainNode;
    let analyser: AnalyserNode;
    try {
      gain = context.createGain();
      analyser = context.createAnalyser();
      analyser.fftSize = ANALYSER_FFT_SIZE;
      analyser.smoothingTimeConstant = SMOOTHING;
      feed?.(context).connect(gain);
      gain.connect(analyser);
      analyser.connect(context.destination);
    } catch (error) {
      context.close().catch(() => {});
      throw error;
    }
    this.context = context;
    this.gain = gain;
    this.analyser = analyser;
    this.applyGain();
  }

  /** Lets go of the context; the output is spent. */
  protected closeOutput(): void {
    this.context?.close().catch(() => {});
    this.context = null;
    this.analyser = null;
  }

  protected applyGain(): void {
    if (this.gain) this.gain.gain.value = this.heardLevel;
  }
}
