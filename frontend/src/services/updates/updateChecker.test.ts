import { afterEach, describe, expect, it, vi } from "vitest";
import type { DownloadEvent, Update } from "../../platform/updater";
import { createUpdateChecker, progressLogger, type UpdaterDeps } from "./updateChecker";

afterEach(() => vi.restoreAllMocks());

function update(version: string, install: (onEvent: (e: DownloadEvent) => void) => Promise<void> = async () => {}): Update {
  return { rid: 1, currentVersion: "1.6.0", version, date: null, body: null, downloadAndInstall: async (onEvent) => install(onEvent ?? (() => {})) };
}

function fake(overrides: Partial<UpdaterDeps> = {}) {
  const shown: Array<{ title: string; text: string }> = [];
  const asked: string[] = [];
  const recorded: string[][] = [];
  const deps: UpdaterDeps = {
    check: async () => null,
    ask: async (text) => {
      asked.push(text);
      return true;
    },
    message: async (text, { title }) => void shown.push({ title, text }),
    getVersion: async () => "1.6.0",
    relaunch: async () => {},
    recordUpdate: async (from, to) => void recorded.push([from, to]),
    ...overrides,
  };
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "debug").mockImplementation(() => {});
  return { check: createUpdateChecker(deps), shown, asked, recorded };
}

describe("messages", () => {
  it.each<[string, Partial<UpdaterDeps>, boolean, string, Array<{ title: string; text: string }>]>([
    ["no update, asked from the menu", {}, true, "none", [{ title: "No Updates Available", text: "You're running the latest version of Quorel." }]],
    ["no update, silent start-up check", {}, false, "none", []],
    ["a build without a signing key, silent", { check: () => Promise.reject("updates are turned off in this build (it was built without an update signing key)") }, false, "updatesOff", []],
    [
      "a build without a signing key, asked from the menu",
      { check: () => Promise.reject("updates are turned off in this build (it was built without an update signing key)") },
      true,
      "updatesOff",
      [{ title: "Updates Unavailable", text: "Updates are turned off in this build of Quorel: it was built without an update signing key." }],
    ],
    ["unreachable feed, silent", { check: () => Promise.reject("the update feed answered 500") }, false, "checkFailed", []],
    ["unreachable feed, asked", { check: () => Promise.reject(new Error("the update feed answered 500")) }, true, "checkFailed", [{ title: "Update Check Failed", text: "Failed to check for updates: the update feed answered 500" }]],
    [
      "a failing installation, even when silent",
      { check: async () => update("1.7.0", () => Promise.reject("the update's signature does not verify")) },
      false,
      "installFailed",
      [{ title: "Update Failed", text: "Failed to install update: the update's signature does not verify" }],
    ],
    [
      "installed but the restart fails: installed, restart by hand",
      { check: async () => update("1.7.0"), relaunch: () => Promise.reject("exec failed") },
      false,
      "installed",
      [{ title: "Update Installed", text: "Quorel was updated to 1.7.0. Please restart Quorel to use the new version." }],
    ],
  ])("%s", async (_, deps, showNoUpdateMessage, outcome, shown) => {
    const f = fake(deps);
    expect(await f.check({ showNoUpdateMessage })).toBe(outcome);
    expect(f.shown).toEqual(shown);
  });

  it("records the update only once installed, and sends nothing when the user cancels", async () => {
    const declined = fake({ check: async () => update("1.7.0"), ask: async () => false });
    expect(await declined.check()).toBe("declined");
    expect(declined.recorded).toEqual([]);

    const failing = fake({ check: async () => update("1.7.0", () => Promise.reject("disk full")) });
    await failing.check();
    expect(failing.recorded).toEqual([]);

    const relaunch = vi.fn(async () => {});
    const ok = fake({ check: async () => update("1.7.0"), relaunch, recordUpdate: () => Promise.reject("analytics down") });
    expect(await ok.check()).toBe("installed");
    expect(relaunch).toHaveBeenCalledOnce();
  });
});

it("runs one check at a time: a second call joins the first and its wish for messages counts", async () => {
  let answer: (u: Update | null) => void = () => {};
  const check = vi.fn(() => new Promise<Update | null>((resolve) => (answer = resolve)));
  const f = fake({ check });
  const first = f.check();
  const second = f.check({ showNoUpdateMessage: true });
  answer(null);
  expect(await Promise.all([first, second])).toEqual(["none", "none"]);
  expect(check).toHaveBeenCalledOnce();
  expect(f.shown.map((s) => s.title)).toEqual(["No Updates Available"]);
  // Once settled, the next call checks again.
  const third = f.check();
  answer(null);
  await third;
  expect(check).toHaveBeenCalledTimes(2);
});

it("asks the question once for joined checks", async () => {
  const f = fake({ check: async () => update("2.0.0"), ask: async (text) => (f.asked.push(text), false) });
  await Promise.all([f.check(), f.check({ showNoUpdateMessage: true })]);
  expect(f.asked).toEqual(["\nUpdate to 2.0.0 is available!\n        "]);
});

it.each<[string, number | null, number[], string[]]>([
  ["announced size: at most one line per tenth", 1000, [50, 50, 30, 370, 500], ["[Updater] Download started, size: 1000 bytes", "[Updater] Download progress: 100 bytes (10 %)", "[Updater] Download progress: 500 bytes (50 %)", "[Updater] Download progress: 1000 bytes (100 %)", "[Updater] Download finished"]],
  ["unknown size: one line per MiB", null, [700_000, 700_000, 100], ["[Updater] Download started, size: unknown bytes", "[Updater] Download progress: 1400000 bytes", "[Updater] Download finished"]],
])("progress log, %s", (_, contentLength, chunks, lines) => {
  const log: string[] = [];
  const onEvent = progressLogger((line) => log.push(line));
  onEvent({ event: "Started", data: { contentLength } });
  for (const chunkLength of chunks) onEvent({ event: "Progress", data: { chunkLength } });
  onEvent({ event: "Finished" });
  expect(log).toEqual(lines);
});
