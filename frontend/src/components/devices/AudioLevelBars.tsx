// The input level as a row of bars, lit from the left as the level rises.
import { Group } from "@mantine/core";
import { useEffect, useState } from "react";
import { listen } from "../../platform/event";
import { IpcEvent } from "../../platform/ipc";
import { palette } from "../../utils/palette";

const LIT_FROM = 0.04;

/** Whether bar i (from 0) of `count` is lit at `level` (0 to 1). */
export function isBarLit(level: number, i: number, count: number): boolean {
  return level >= LIT_FROM && Math.round(level * 2 * count) >= i;
}

interface Props {
  gap?: number;
  barWidth?: number;
  barHeight?: number;
  count?: number;
}

export function AudioLevelBars({ gap = 6, barWidth = 6, barHeight = 32, count = 28 }: Props) {
  const [level, setLevel] = useState(0);
  useEffect(() => {
    let unlisten: (() => void) | undefined;
    let live = true;
    listen<number>(IpcEvent.AUDIO_LEVEL, ({ payload }) => typeof payload === "number" && setLevel(payload)).then(
      (fn) => (live ? (unlisten = fn) : fn()),
      () => {},
    );
    return () => {
      live = false;
      unlisten?.();
    };
  }, []);
  return (
    <Group gap={gap} wrap="nowrap" aria-label="Input level">
      {Array.from({ length: count }, (_, i) => (
        <div
          key={i}
          data-lit={isBarLit(level, i, count)}
          style={{ width: barWidth, height: barHeight, borderRadius: barWidth, background: isBarLit(level, i, count) ? palette.primary[500] : palette.neutral.darkBlue }}
        />
      ))}
    </Group>
  );
}
