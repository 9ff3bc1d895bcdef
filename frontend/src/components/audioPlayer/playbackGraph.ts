// The Web Audio graph of one player element: element → analyser → speakers. A media element can
// feed only one graph in its life, so the graph is kept per element and made on first use —
// inside the click that starts playback, where the autoplay policy lets its context run.

export interface PlaybackGraph {
  context: AudioContext;
  analyser: AnalyserNode;
}

export const ANALYSER_FFT_SIZE = 1024;
const SMOOTHING = 0.5;

const graphs = new WeakMap<HTMLMediaElement, PlaybackGraph | null>();

/** The element's graph, made once; null when Web Audio is unavailable (the audio then plays directly). */
export function playbackGraphFor(element: HTMLMediaElement): PlaybackGraph | null {
  if (graphs.has(element)) return graphs.get(element) ?? null;
  let graph: PlaybackGraph | null = null;
  try {
    const context = new AudioContext();
    const source = context.createMediaElementSource(element);
    const analyser = context.createAnalyser();
    analyser.fftSize = ANALYSER_FFT_SIZE;
    analyser.smoothingTimeConstant = SMOOTHING;
    source.connect(analyser);
    analyser.connect(context.destination);
    graph = { context, analyser };
  } catch (error) {
    console.error("[FrequencyBarsPlayback] Web Audio setup failed:", error);
  }
  graphs.set(element, graph);
  return graph;
}

/** Resumes the element's graph; call from the user's click so the policy lets it run. */
export function resumePlaybackGraph(element: HTMLMediaElement): void {
  const graph = playbackGraphFor(element);
  if (graph && graph.context.state === "suspended") graph.context.resume().catch((error) => console.error("[AudioPlayer] Could not resume audio:", error));
}

/** Closes the element's graph when its player goes away. */
export function closePlaybackGraph(element: HTMLMediaElement): void {
  const graph = graphs.get(element);
  graphs.delete(element);
  graph?.context.close().catch(() => {});
}
