// The X server as a user meets it, through the standard command-line tools.
import { execFileSync, spawn } from "node:child_process";

function run(tool, args) {
  try {
    return execFileSync(tool, args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim();
  } catch {
    return "";
  }
}

// Ids of the windows of process `pid` whose title is exactly `title`.
export function windowsNamed(title, pid) {
  const ids = run("xdotool", ["search", "--name", `^${title}$`]).split("\n").filter(Boolean);
  return ids.filter((id) => !pid || run("xdotool", ["getwindowpid", id]) === String(pid));
}

export function isViewable(id) {
  return /Map State: IsViewable/.test(run("xwininfo", ["-id", id]));
}

// Asks the window manager to close the window: it sends the window WM_DELETE_WINDOW, exactly as
// its close button would.
export function requestClose(id) {
  execFileSync("wmctrl", ["-i", "-c", id]);
}

// The window under the pointer after moving it to (x, y), as the X server decides for input.
export function windowUnderPointer(x, y) {
  run("xdotool", ["mousemove", String(x), String(y)]);
  const match = /WINDOW=(\d+)/.exec(run("xdotool", ["getmouselocation", "--shell"]));
  return match ? match[1] : "";
}

// The window's size in pixels: {width, height}; null when unknown.
export function sizeOf(id) {
  const info = run("xwininfo", ["-id", id]);
  const width = /Width:\s+(\d+)/.exec(info)?.[1];
  const height = /Height:\s+(\d+)/.exec(info)?.[1];
  return width && height ? { width: Number(width), height: Number(height) } : null;
}

export function activeWindow() {
  return run("xdotool", ["getactivewindow"]);
}

// True when the window's bounding shape is empty: mapped, but covering nothing on screen.
export function coversNothing(id) {
  return /Window shape extents:\s+0x0\+/.test(run("xwininfo", ["-shape", "-id", id]));
}

// The window's bounding shape, relative to the window: {x, y, width, height}; null when unknown.
export function shapeExtents(id) {
  const match = /Window shape extents:\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/.exec(run("xwininfo", ["-shape", "-id", id]));
  return match ? { width: Number(match[1]), height: Number(match[2]), x: Number(match[3]), y: Number(match[4]) } : null;
}

// Runs a compositing manager until the returned function is called.
export function startCompositor() {
  const child = spawn("xcompmgr", [], { stdio: "ignore" });
  const exited = new Promise((resolve) => child.once("exit", resolve));
  return async () => {
    child.kill("SIGTERM");
    await exited;
  };
}

// The window manager's frame around a client window (its parent), as a decimal id.
export function frameOf(id) {
  const match = /Parent window id: (0x[0-9a-f]+)/.exec(run("xwininfo", ["-tree", "-id", id]));
  return match ? String(parseInt(match[1], 16)) : "";
}
