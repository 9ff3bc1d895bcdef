// Voice typing into terminals with the default settings (insertion through the clipboard and a
// paste key, clipboard restored): a signed-in user dictates into a real xterm and a real VTE
// terminal, and the program inside receives exactly the formatted text and one space. Afterwards
// the clipboard and the PRIMARY selection hold what the user had copied and highlighted in
// another application before.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { requireDesktop } from "./lib/env.mjs";
import { Terminal } from "./lib/terminal.mjs";
import { waitFor } from "./lib/wait.mjs";
import { dictate, startVoiceTyping, watchOverlay } from "./lib/voice.mjs";

const logTail = (home) => (existsSync(home.logFile) ? readFileSync(home.logFile, "utf8").split("\n").slice(-40).join("\n") : "(no log)");

describe("voice typing into a terminal", { concurrency: false }, () => {
  let fx;

  before(async (t) => {
    if (!requireDesktop(t)) return;
    fx = await startVoiceTyping({ binary: process.env.QUOREL_BINARY });
  });

  after(() => fx?.stop());

  const cases = [
    // xterm pastes the PRIMARY selection with Shift+Insert; Control+V would reach the program as
    // the byte 0x16.
    { kind: "xterm", spoken: "Grüße an xterm, naïve café." },
    // VTE pastes the clipboard with Control+Shift+V.
    { kind: "xfce4-terminal", spoken: "Hello VTE terminal, this is dictated." },
  ];

  for (const { kind, spoken } of cases) {
    it(`lands exactly in ${kind} and leaves the clipboard and the selection as they were`, async (t) => {
      if (!requireDesktop(t)) return;
      const { recognition, home, session, target, speech } = fx;
      const copied = `copied before dictating into ${kind}`;
      const highlighted = `highlighted before dictating into ${kind}`;
      await target.clear();
      await target.copy(copied);
      await target.select(highlighted);

      const terminal = await Terminal.start(kind, { dir: home.root, env: home.env });
      try {
        recognition.setScript({ text: spoken, msPerToken: 200 });
        const sessionsBefore = recognition.sessions.length;
        const overlay = await watchOverlay(session);
        await dictate({ overlay, speech, recognition, sessionsBefore });

        const expected = `[plain] ${spoken} `;
        await waitFor(`the dictation in ${kind}`, () => terminal.received() === expected).catch((error) => {
          throw new Error(`${error.message}; received ${JSON.stringify(terminal.received())}; log:\n${logTail(home)}`);
        });
        await waitFor("transcription_finished", () => overlay.seen("transcription_finished"));
        await waitFor("the clipboard to hold what the user had copied", async () => (await target.readClipboard()) === copied);
        await waitFor("PRIMARY to hold what the user had highlighted", async () => (await target.readPrimary()) === highlighted);
        // Nothing more reached the terminal once the selections were put back, nor the other window.
        assert.equal(terminal.received(), expected);
        assert.equal(target.field, "");
      } finally {
        await terminal.stop();
      }
    });
  }
});
