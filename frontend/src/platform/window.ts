// The window facility, for the window this page runs in.
import { invoke, listen, windowLabel, type UnlistenFn } from "./bridge";

export interface WindowSize {
  width: number;
  height: number;
}

export const RESIZED_EVENT = "window://resized";

/** A rectangle of the page, in CSS pixels from the window's top left corner. */
export interface WindowArea {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface AppWindow {
  readonly label: string;
  show(): Promise<void>;
  hide(): Promise<void>;
  setFocus(): Promise<void>;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  isMaximized(): Promise<boolean>;
  isFullscreen(): Promise<boolean>;
  setFullscreen(value: boolean): Promise<void>;
  startDragging(): Promise<void>;
  close(): Promise<void>;
  /** What a floating, transparent window draws now (null: nothing); without a compositor only that shows. */
  setDrawnArea(area: WindowArea | null): Promise<void>;
  onResized(handler: (size: WindowSize) => void): Promise<UnlistenFn>;
}

/** The current window; null outside the shell (no label). */
export function getCurrentWindow(): AppWindow | null {
  const label = windowLabel();
  if (label === null) return null;
  const call = <T>(cmd: string, extra: Record<string, unknown> = {}) => invoke<T>(`plugin:window|${cmd}`, { label, ...extra });
  const done = (cmd: string, extra?: Record<string, unknown>) => call<null>(cmd, extra).then(() => undefined);
  return {
    label,
    show: () => done("show"),
    hide: () => done("hide"),
    setFocus: () => done("set_focus"),
    minimize: () => done("minimize"),
    toggleMaximize: () => done("toggle_maximize"),
    isMaximized: () => call<boolean>("is_maximized"),
    isFullscreen: () => call<boolean>("is_fullscreen"),
    setFullscreen: (value) => done("set_fullscreen", { value }),
    startDragging: () => done("start_dragging"),
    close: () => done("close"),
    setDrawnArea: (area) => done("set_drawn_area", { area }),
    onResized: (handler) => listen<WindowSize>(RESIZED_EVENT, (record) => handler(record.payload)),
  };
}
