// Time texts and skip targets of the player.

/** "1:02:05" from an hour on, else "2:05" / "0:07"; "0:00" for a value that is not finite. */
export function formatPlaybackTime(seconds: number): string {
  if (!Number.isFinite(seconds)) return "0:00";
  const whole = Math.max(0, Math.floor(seconds));
  const h = Math.floor(whole / 3600);
  const m = Math.floor((whole % 3600) / 60);
  const s = String(whole % 60).padStart(2, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${s}` : `${m}:${s}`;
}

export const SKIP_SECONDS = 10;

/** Where a skip of `delta` seconds lands, within 0 and the duration. */
export function skipTarget(time: number, delta: number, duration: number): number {
  return delta < 0 ? Math.max(time + delta, 0) : Math.min(time + delta, duration);
}
