// A private home for one run of the program: HOME and the XDG folders inside a fresh temporary
// folder, so runs never share data, logs or the single-instance socket.
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export function requireDesktop(t) {
  if (!process.env.QUOREL_DESKTOP) {
    t.skip("needs the headless desktop: run inside scripts/with-desktop");
    return false;
  }
  if (!process.env.QUOREL_BINARY) throw new Error("QUOREL_BINARY is not set");
  return true;
}

export function privateHome() {
  const root = mkdtempSync(join(process.env.QUOREL_DESKTOP_TMP || tmpdir(), "e2e-"));
  const dirs = {
    HOME: join(root, "home"),
    XDG_RUNTIME_DIR: join(root, "runtime"),
    XDG_DATA_HOME: join(root, "home/.local/share"),
    XDG_CONFIG_HOME: join(root, "home/.config"),
    XDG_CACHE_HOME: join(root, "home/.cache"),
    XDG_STATE_HOME: join(root, "home/.local/state"),
  };
  for (const dir of Object.values(dirs)) mkdirSync(dir, { recursive: true, mode: 0o700 });
  return {
    root,
    env: { ...process.env, ...dirs },
    logFile: join(dirs.XDG_STATE_HOME, "com.quorel.quoreldesktop/logs/Quorel.log"),
    remove: () => rmSync(root, { recursive: true, force: true }),
  };
}
