// From the shortcut's release to the text in the target field, through the real program against
// both stand-ins answering at once: N dictations (50 by default) pasted (or typed) into the GTK
// text target. Prints the median and 95th percentile of the whole and of its parts:
//   finalize    release → the formatting request reaching the back-end stand-in (the end-of-audio
//               frame, the recognition stand-in's last tokens and `finished`, the usage log), of
//               which
//     release   release → "recording_stopped" in the overlay (the native side sees the keys go up
//               and stops the microphone)
//   formatting  that request → "transcription_finished" in the overlay (the answer, the finish
//               command, the history save)
//   insertion   "transcription_finished" → the whole text in the field (paste or typing, and the
//               target's own handling)
// All times are wall-clock milliseconds of one machine (node, the stand-in and the webview).
//
//   bench/voice/run.sh [DICTATIONS] [clipboard|by_character]
import { startVoiceTyping, dictate, setSetting, watchOverlay, ORGANIZATION } from "../../tests/e2e/lib/voice.mjs";
import { waitFor } from "../../tests/e2e/lib/wait.mjs";

const count = Number(process.argv[2] ?? 50);
const method = process.argv[3] ?? "clipboard";
const binary = process.env.QUOREL_BINARY;
if (!process.env.QUOREL_DESKTOP || !binary) {
  console.error("run inside scripts/with-desktop with QUOREL_BINARY set (bench/voice/run.sh does)");
  process.exit(2);
}

const SPOKEN = "Hello there.";
const expected = `[plain] ${SPOKEN} `;

function percentile(sorted, p) {
  if (!sorted.length) return NaN;
  const rank = Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1));
  return sorted[rank];
}

const fx = await startVoiceTyping({ binary, speechText: SPOKEN });
try {
  const { session, recognition, backend, target, speech } = fx;
  await session.window("settings");
  await setSetting(session, ORGANIZATION, "textInsertionMethod", method);
  recognition.setScript({ text: SPOKEN, msPerToken: 100 });
  const overlay = await watchOverlay(session);
  const rows = [];
  for (let i = 0; i < count; i++) {
    await target.clear();
    await session.execute("window.__voiceEvents.length = 0; return true;");
    const sessionsBefore = recognition.sessions.length;
    const requestsBefore = backend.requests.length;
    const { releasedAt } = await dictate({ overlay, speech, recognition, sessionsBefore });
    await waitFor("the dictation in the field", () => target.field === expected);
    const inField = target.fieldChangedAt;
    const format = await waitFor("the formatting request", () => backend.requests.slice(requestsBefore).find((r) => r.path === "/api/v1/llm/smart-format"));
    const events = await waitFor("transcription_finished", async () => {
      const all = await overlay.events();
      return all.some((e) => e.name === "transcription_finished") && all;
    });
    const at = (name) => events.find((e) => e.name === name).at;
    rows.push({
      total: inField - releasedAt,
      finalize: format.time - releasedAt,
      release: at("recording_stopped") - releasedAt,
      formatting: at("transcription_finished") - format.time,
      insertion: inField - at("transcription_finished"),
    });
    // The next press only starts once the program has restored the clipboard and settled.
    await waitFor("the dictation's session to close", () => recognition.sessions.find((s) => s.id === sessionsBefore + 1)?.closedBy);
  }
  console.log(`${count} dictations, insertion by ${method}, stand-ins answering at once`);
  console.log("part         median    p95   (ms)");
  for (const part of ["total", "finalize", "release", "formatting", "insertion"]) {
    const sorted = rows.map((r) => r[part]).sort((a, b) => a - b);
    console.log(`${part.padEnd(11)} ${String(percentile(sorted, 50)).padStart(7)} ${String(percentile(sorted, 95)).padStart(6)}`);
  }
} finally {
  await fx.stop();
}
