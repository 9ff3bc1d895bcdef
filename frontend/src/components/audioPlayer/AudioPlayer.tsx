// The player bar of a kept recording: finds the recording on this computer, opens it, and offers
// seeking, skips, volume and the frequency bars. Hidden when the recording is not here. The sound
// comes from a `Playback` chosen by the file's kind (see openPlayback): a WAV file is read only
// where it plays, a compressed one is played whole by a media element.
import { ActionIcon, Box, Group, Loader, Slider, Stack, Text, Tooltip } from "@mantine/core";
import { IconFocusCentered, IconPlayerPauseFilled, IconPlayerPlayFilled, IconRewindBackward10, IconRewindForward10, IconVolume, IconVolumeOff } from "@tabler/icons-react";
import { useEffect, useRef, useState } from "react";
import { invokeCommand, IpcCommand } from "../../platform/ipc";
import { recordingStreamUrl } from "../../platform/recordings";
import { palette } from "../../utils/palette";
import { useAudioPlayerContext } from "./audioPlayerContext";
import { FrequencyBarsPlayback } from "./FrequencyBarsPlayback";
import { openPlayback } from "./openPlayback";
import type { Playback } from "./playback";
import { formatPlaybackTime, SKIP_SECONDS, skipTarget } from "./playerTime";

export const LOADING_TIMEOUT_MS = 5000;

interface Props {
  recordingId: string;
  /** Told whether the bar takes room at the bottom of the page. */
  onVisibilityChange?: (visible: boolean) => void;
}

export function AudioPlayer({ recordingId, onVisibilityChange }: Props) {
  const { isPlaying, setIsPlaying, setCurrentTime, autoScrollEnabled, resetAutoScroll } = useAudioPlayerContext();
  const playbackRef = useRef<Playback | null>(null);
  const loadingTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const [position, setPosition] = useState(0);
  const [duration, setDuration] = useState(0);
  const [volume, setVolume] = useState(1);
  const [muted, setMuted] = useState(false);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  // Play was pressed and the sound is on its way: the button shows a spinner, not Pause.
  const [waiting, setWaiting] = useState(false);
  // The id whose file was found, and the file: an answer for an earlier id can never mark a later one.
  const [found, setFound] = useState<{ id: string; path: string } | null>(null);
  const filePath = found?.id === recordingId ? found.path : null;
  const hasFile = filePath !== null;

  const stopLoadingTimer = () => {
    clearTimeout(loadingTimer.current);
    loadingTimer.current = undefined;
  };

  useEffect(() => {
    let current = true;
    setLoading(true);
    setError(null);
    setFound(null);
    setPosition(0);
    setDuration(0);
    invokeCommand<string | null>(IpcCommand.GET_RECORDING, { id: recordingId }).then(
      (path) => {
        if (!current) return;
        if (!path) {
          console.log("[AudioPlayer] No file found for recording");
          setLoading(false);
          return;
        }
        setFound({ id: recordingId, path });
        loadingTimer.current = setTimeout(() => {
          console.log("[AudioPlayer] Loading timeout - stopping loading state");
          setLoading(false);
        }, LOADING_TIMEOUT_MS);
      },
      (err) => {
        if (!current) return;
        console.error("[AudioPlayer] Error checking recording:", err);
        setLoading(false);
      },
    );
    return () => {
      current = false;
      stopLoadingTimer();
    };
  }, [recordingId]);

  // Opens this id's recording: its head now (which tells its kind), its sound only when played.
  // Closing it stops the sound and lets go of its audio context.
  useEffect(() => {
    if (filePath === null) return;
    console.log("[AudioPlayer] Setting up stream URL:", recordingStreamUrl(recordingId));
    const controller = new AbortController();
    let playback: Playback | null = null;
    const stopped = () => {
      setWaiting(false);
      setIsPlaying(false);
    };
    const failed = (err: unknown) => {
      console.error("[AudioPlayer] Error event:", err);
      console.error("[AudioPlayer] Error details:", err instanceof Error ? err.message : String(err));
      stopLoadingTimer();
      stopped();
      setError("Failed to load audio file");
      setLoading(false);
    };
    const loaded = (opened: Playback) => {
      console.log("[AudioPlayer] Metadata loaded, duration:", opened.duration);
      stopLoadingTimer();
      setDuration(Number.isFinite(opened.duration) ? opened.duration : 0);
      setLoading(false);
    };
    const attach = (opened: Playback) => {
      const on = (type: string, handler: () => void) => opened.addEventListener(type, handler);
      on("timeupdate", () => {
        setPosition(opened.currentTime);
        setCurrentTime(opened.currentTime);
      });
      on("loadedmetadata", () => loaded(opened));
      on("durationchange", () => {
        if (Number.isFinite(opened.duration)) setDuration(opened.duration);
      });
      on("canplay", () => {
        console.log("[AudioPlayer] Can play - audio is ready");
        stopLoadingTimer();
        setLoading(false);
      });
      on("play", () => setIsPlaying(true));
      on("waiting", () => setWaiting(true));
      on("playing", () => setWaiting(false));
      on("pause", stopped);
      on("ended", stopped);
      on("error", () => failed(opened.error));
      // What it told before it was listened to.
      if (opened.error) failed(opened.error);
      else if (Number.isFinite(opened.duration)) loaded(opened);
    };
    openPlayback(recordingId, filePath, controller.signal).then(
      (opened) => {
        if (controller.signal.aborted) {
          opened.close();
          return;
        }
        playback = opened;
        playbackRef.current = opened;
        attach(opened);
      },
      (err: unknown) => {
        if (!controller.signal.aborted) failed(err);
      },
    );
    return () => {
      console.log("[AudioPlayer] Cleaning up audio for recording:", recordingId);
      controller.abort();
      if (playback) {
        playback.close();
        if (playbackRef.current === playback) playbackRef.current = null;
      }
      stopped();
    };
  }, [filePath, recordingId, setCurrentTime, setIsPlaying]);

  useEffect(
    () => () => {
      console.log("[AudioPlayer] Component unmounting, final cleanup");
      stopLoadingTimer();
    },
    [],
  );

  const visible = hasFile || loading;
  useEffect(() => {
    onVisibilityChange?.(visible);
  }, [visible, onVisibilityChange]);

  if (!visible) return null;

  const element = () => playbackRef.current;
  const seek = (value: number) => {
    const el = element();
    if (!el) return;
    el.currentTime = value;
    setPosition(value);
    setCurrentTime(value);
  };
  const skip = (delta: number) => {
    const el = element();
    if (el) seek(skipTarget(el.currentTime, delta, duration));
  };
  const togglePlay = () => {
    const el = element();
    if (!el) return;
    if (isPlaying) {
      el.pause();
      return;
    }
    // Inside the click: the autoplay policy lets the audio context run only from a user gesture.
    el.play();
  };
  const toggleMute = () => {
    const el = element();
    if (!el) return;
    el.muted = !muted;
    setMuted(!muted);
  };
  const changeVolume = (value: number) => {
    const el = element();
    if (!el) return;
    el.volume = value;
    setVolume(value);
    if (value > 0 && muted) {
      el.muted = false;
      setMuted(false);
    }
  };

  const noDuration = duration === 0;
  const silent = muted || volume === 0;

  return (
    <Box data-testid="audio-player" p={24} bg="white" style={{ position: "absolute", left: 0, right: 0, bottom: 0, borderTop: `1px solid var(--mantine-color-gray-3)` }}>
      {error ? (
        <Text size="sm" c="dimmed">
          {error}
        </Text>
      ) : loading ? (
        <Text size="sm" c="dimmed">
          Loading audio...
        </Text>
      ) : (
        <Stack gap={6}>
          <Slider thumbLabel="Position" min={0} max={duration || 1} step={0.01} value={Math.min(position, duration)} disabled={noDuration} label={formatPlaybackTime} onChange={seek} />
          <Group justify="space-between">
            <Text size="xs" c="dimmed" data-testid="player-position">
              {formatPlaybackTime(position)}
            </Text>
            <Text size="xs" c="dimmed" data-testid="player-duration">
              {formatPlaybackTime(duration)}
            </Text>
          </Group>
          <Group wrap="nowrap" gap="md">
            <Group gap="xs" wrap="nowrap">
              <Tooltip label="Skip back 10s">
                <ActionIcon variant="subtle" aria-label="Skip back 10s" disabled={noDuration} onClick={() => skip(-SKIP_SECONDS)}>
                  <IconRewindBackward10 size={20} />
                </ActionIcon>
              </Tooltip>
              <Tooltip label={isPlaying ? "Pause" : "Play"}>
                <ActionIcon variant="filled" size="xl" radius="xl" aria-label={isPlaying ? "Pause" : "Play"} aria-busy={isPlaying && waiting} disabled={noDuration} onClick={togglePlay}>
                  {isPlaying && waiting ? <Loader size={20} color="white" data-testid="player-waiting" /> : isPlaying ? <IconPlayerPauseFilled size={22} /> : <IconPlayerPlayFilled size={22} />}
                </ActionIcon>
              </Tooltip>
              <Tooltip label="Skip forward 10s">
                <ActionIcon variant="subtle" aria-label="Skip forward 10s" disabled={noDuration} onClick={() => skip(SKIP_SECONDS)}>
                  <IconRewindForward10 size={20} />
                </ActionIcon>
              </Tooltip>
              {!autoScrollEnabled && !noDuration && isPlaying && (
                <Tooltip label="Follow text">
                  <ActionIcon variant="subtle" aria-label="Follow text" onClick={resetAutoScroll}>
                    <IconFocusCentered size={20} />
                  </ActionIcon>
                </Tooltip>
              )}
            </Group>
            <Box style={{ flex: 1, minWidth: 0 }}>
              {hasFile && <FrequencyBarsPlayback key={recordingId} playbackRef={playbackRef} isPlaying={isPlaying} bars={200} fullWidth height={36} color={palette.neutral.lightBlue} />}
            </Box>
            <Group gap={6} wrap="nowrap" w={120}>
              <ActionIcon variant="subtle" color="gray" aria-label={silent ? "Unmute" : "Mute"} disabled={noDuration} onClick={toggleMute}>
                {silent ? <IconVolumeOff size={18} /> : <IconVolume size={18} />}
              </ActionIcon>
              <Slider thumbLabel="Volume" style={{ flex: 1 }} min={0} max={1} step={0.01} label={null} value={muted ? 0 : volume} disabled={noDuration} onChange={changeVolume} />
            </Group>
          </Group>
        </Stack>
      )}
    </Box>
  );
}
