// Two real launches of the program: the second hands its arguments to the first and exits 0
// without a window; the first logs them (sign-in codes masked) and brings back "settings".
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { privateHome, requireDesktop } from "./lib/env.mjs";
import { startGroup, stopGroup } from "./lib/processes.mjs";
import { waitFor } from "./lib/wait.mjs";
import { activeWindow, isViewable, requestClose, windowsNamed } from "./lib/x11.mjs";

function launch(env) {
  return startGroup(process.env.QUOREL_BINARY, [], { env, stdio: "ignore" });
}

// Killed outright, as a crash would end it: its socket stays behind.
const stop = (child) => stopGroup(child, "SIGKILL");

function visibleSettings(pid) {
  const ids = windowsNamed("Quorel", pid).filter(isViewable);
  return ids.length === 1 ? ids[0] : null;
}

describe("a second launch", { concurrency: false }, () => {
  let home;
  let first;
  let socket;

  before(async (t) => {
    if (!requireDesktop(t)) return;
    home = privateHome();
    socket = join(home.env.XDG_RUNTIME_DIR, "com.quorel.quoreldesktop.sock");
    first = launch(home.env);
    await waitFor("the first instance's settings window", () => visibleSettings(first.pid));
  });

  after(async () => {
    await stop(first);
    home?.remove();
  });

  it("hands over its arguments, exits 0 and brings back the hidden settings window", async (t) => {
    if (!requireDesktop(t)) return;
    const settings = visibleSettings(first.pid);
    requestClose(settings);
    await waitFor("settings to hide", () => !isViewable(settings));

    const second = spawnSync(process.env.QUOREL_BINARY, ["quorel://auth-redirect?code=SECRET-CODE&state=s1", "two words \"quoted\""], {
      env: home.env,
      cwd: home.root,
      timeout: 20000,
      encoding: "utf8",
    });
    assert.equal(second.status, 0, `second launch: ${second.stderr}`);

    const line = await waitFor("the hand-over log line", () =>
      readFileSync(home.logFile, "utf8")
        .split("\n")
        .find((l) => l.includes("A new app instance was opened with")),
    );
    assert.match(line, /^\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[quorel_lib\]\[INFO\] /);
    assert.ok(
      line.includes(`["${process.env.QUOREL_BINARY}", "quorel://auth-redirect?…", "two words \\"quoted\\""]`),
      line,
    );
    assert.ok(!line.includes("SECRET-CODE"));
    await waitFor("settings to be shown again", () => isViewable(settings));
    await waitFor("settings to have the focus", () => activeWindow() === settings);
    assert.equal(windowsNamed("Quorel").filter(isViewable).length, 1, "the second launch made no window");
  });

  it("starts normally over a socket left behind by a killed instance", async (t) => {
    if (!requireDesktop(t)) return;
    await stop(first);
    assert.ok(existsSync(socket), "a killed instance leaves its socket behind");
    first = launch(home.env);
    await waitFor("the new first instance's settings window", () => visibleSettings(first.pid));
    const second = spawnSync(process.env.QUOREL_BINARY, [], { env: home.env, timeout: 20000 });
    assert.equal(second.status, 0);
  });
});
