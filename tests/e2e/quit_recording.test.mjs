// "Quit Quorel" from the menu-bar menu while a live session records, in the real program: the
// quit pauses the session first (its capture ends, its segment is complete on disk, its stored
// record says paused), so the next start brings it back paused and keeps no capture stream open
// until the user acts. The menu item is chosen the way the panel chooses it: a "clicked" event
// to the menu the program exports on the session bus.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { requireDesktop } from "./lib/env.mjs";
import { startSignedInProgram } from "./lib/program.mjs";
import { buttonState, clickLabel, clickLink, pathname } from "./lib/ui.mjs";
import { waitFor } from "./lib/wait.mjs";
import { startSession } from "./lib/webdriver.mjs";
import { programPid } from "./lib/programProcess.mjs";

const gdbus = (...args) => execFileSync("gdbus", ["call", "--session", ...args], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
// Capture streams of clients (the desktop's own remapped microphone is a stream of the server's).
const sourceOutputs = () =>
  execFileSync("pactl", ["list", "short", "source-outputs"], { encoding: "utf8" })
    .trim()
    .split("\n")
    .filter((line) => line.includes("protocol-native"));

/** Chooses the menu-bar menu's item labelled `label` of the process `pid`, as a panel would. */
function chooseTrayItem(pid, label) {
  const dbus = ["--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus"];
  const names = gdbus(...dbus, "--method", "org.freedesktop.DBus.ListNames").match(/':[0-9.]+'/g) ?? [];
  const name = names
    .map((quoted) => quoted.slice(1, -1))
    .find((n) => {
      try {
        return gdbus(...dbus, "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", n).includes(`(uint32 ${pid},)`);
      } catch {
        return false;
      }
    });
  assert.ok(name, `the program ${pid} on the session bus`);
  const tree = execFileSync("gdbus", ["introspect", "--session", "--dest", name, "--object-path", "/", "--recurse", "--only-properties"], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  const menu = [...tree.matchAll(/node (\/\S*\/Menu) /g)].map((m) => m[1])[0];
  assert.ok(menu, `a menu exported by ${name}`);
  const layout = gdbus("--dest", name, "--object-path", menu, "--method", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]");
  const item = new RegExp(`\\((\\d+), \\{[^}]*'label': <'${label}'>`).exec(layout);
  assert.ok(item, `the item "${label}" in ${layout}`);
  gdbus("--dest", name, "--object-path", menu, "--method", "com.canonical.dbusmenu.Event", "--", item[1], "clicked", "<int32 0>", "0");
}

describe("quitting during a live session", { concurrency: false }, () => {
  const fx = {};
  const binary = process.env.QUOREL_BINARY;

  before(async (t) => {
    if (!requireDesktop(t)) return;
    fx.program = await startSignedInProgram({ binary });
  });
  after(async () => {
    await fx.program?.stop();
  });

  it("comes back paused, with no capture opened before the user acts", { timeout: 240_000 }, async (t) => {
    if (!requireDesktop(t)) return;
    const { program } = fx;
    let session = program.session;
    await waitFor("the Talvera link", () => clickLink(session, "Talvera"));
    await waitFor("the Transcribe page", async () => (await pathname(session)) === "/transcribe" && (await buttonState(session)) !== null);
    await clickLabel(session, "Start recording");
    await waitFor("the recording state", async () => (await buttonState(session)) === "recording");
    const sessionFile = join(program.data, "recording-session.json");
    const stored = () => (existsSync(sessionFile) ? JSON.parse(readFileSync(sessionFile, "utf8")).recordingState : undefined);
    await waitFor("the session record on disk", () => stored()?.isRecording === true);
    await waitFor("the capture streams", () => sourceOutputs().length >= 1);
    const before = stored();
    assert.equal(before.isPaused, false);
    const recordings = join(program.data, "recordings");
    const segmentSizes = () => readdirSync(recordings).filter((f) => f.startsWith(`${before.sessionId}_seg`)).map((f) => statSync(join(recordings, f)).size);
    await waitFor("a tenth of a second recorded", () => segmentSizes().some((size) => size > 44 + 3200), { timeoutMs: 30_000 });

    const pid = programPid(session, binary);
    assert.ok(pid, "the program's process");
    chooseTrayItem(pid, "Quit Quorel");
    await waitFor("the program to end", () => !existsSync(`/proc/${pid}`), { timeoutMs: 20_000 });
    await session.close().catch(() => {});
    assert.deepEqual(sourceOutputs(), [], "no capture left");

    // Only the one field changed; the segment's header counts every byte on disk.
    assert.deepEqual(stored(), { ...before, isPaused: true, tokens: stored().tokens, durationMs: stored().durationMs });
    const segments = readdirSync(recordings).filter((f) => f.startsWith(`${before.sessionId}_seg`));
    assert.ok(segments.length >= 1, `segments: ${segments}`);
    for (const segment of segments) {
      const bytes = readFileSync(join(recordings, segment));
      assert.ok(bytes.length > 44 + 3200, `${segment} holds audio`);
      assert.equal(bytes.readUInt32LE(40), bytes.length - 44, `${segment}: the header counts the data`);
    }

    session = program.session = await startSession({ binary, env: program.home.env });
    await session.window("settings");
    await waitFor("the session back on its page, paused", async () => (await pathname(session)) === "/transcribe" && (await buttonState(session)) === "paused", { timeoutMs: 60_000 });
    // The page takes the session back up natively (start, then pause at once): from then on
    // nothing captures until the user resumes, watched for three seconds.
    await waitFor("no capture stream", () => sourceOutputs().length === 0, { timeoutMs: 10_000 });
    const until = Date.now() + 3000;
    while (Date.now() < until) {
      assert.deepEqual(sourceOutputs(), [], "no capture stream opened on its own");
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    assert.equal(stored()?.isPaused, true);

    await clickLabel(session, "Resume recording");
    await waitFor("the recording state again", async () => (await buttonState(session)) === "recording");
    await waitFor("the capture streams again", () => sourceOutputs().length >= 1);
  });
});
