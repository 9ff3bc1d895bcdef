// Picking a file in the program's real file dialog, as a user would: the location field, the
// whole path and Return, typed through the X server's test extension into the focused dialog.
import { execFileSync } from "node:child_process";
import { waitFor } from "./wait.mjs";

const dialogWindows = (title) => execFileSync("sh", ["-c", `xdotool search --name '^${title}$' || true`], { encoding: "utf8" }).trim().split("\n").filter(Boolean);

/** Waits for the dialog titled `title` and picks `path` in it; resolves once the dialog has closed. */
export async function pickInFileDialog(path, { title = "Choose an audio file" } = {}) {
  const dialog = await waitFor("the file dialog", () => dialogWindows(title)[0]);
  // Again while the dialog is still open: a key typed before the dialog had the focus went
  // nowhere, or Return only took the completion.
  await waitFor(
    "the dialog to take the file",
    () => {
      if (dialogWindows(title).length) {
        execFileSync("xdotool", ["windowactivate", "--sync", dialog]);
        execFileSync("xdotool", ["key", "ctrl+l", "ctrl+a"]);
        execFileSync("xdotool", ["type", "--delay", "5", path]);
        execFileSync("xdotool", ["key", "Return"]);
      }
      return dialogWindows(title).length === 0;
    },
    { timeoutMs: 60_000, intervalMs: 1500 },
  );
}
