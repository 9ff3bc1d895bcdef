// The X server as a user meets it, through the standard command-line tools.
import { execFileSync } from "node:child_process";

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

export function activeWindow() {
  return run("xdotool", ["getactivewindow"]);
}
