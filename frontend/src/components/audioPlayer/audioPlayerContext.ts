// Playback state shared by the player bar and the transcript it highlights.
import { createContext, useContext } from "react";

export interface AudioPlayerContextValue {
  /** Seconds; changes at most once per display frame. */
  currentTime: number;
  setCurrentTime: (seconds: number) => void;
  isPlaying: boolean;
  setIsPlaying: (playing: boolean) => void;
  /** Whether the transcript follows the played words. */
  autoScrollEnabled: boolean;
  setAutoScrollEnabled: (enabled: boolean) => void;
  resetAutoScroll: () => void;
}

export const AudioPlayerContext = createContext<AudioPlayerContextValue | null>(null);

export function useAudioPlayerContext(): AudioPlayerContextValue {
  const value = useContext(AudioPlayerContext);
  if (!value) throw new Error("useAudioPlayerContext must be used within AudioPlayerProvider");
  return value;
}
