import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { privateHome } from "../../tests/e2e/lib/env.mjs";
import { installRecordingBrowser, startBackendOnBuildPorts, startRecognitionOnBuildPort, startSignedIn } from "../../tests/e2e/lib/session.mjs";
import { waitFor } from "../../tests/e2e/lib/wait.mjs";

// The history file of `records` dictations, in the order the program appends them (oldest first).
export function historyFile(records) {
  const entries = {};
  const start = Date.UTC(2025, 0, 1);
  for (let i = 0; i < records; i++) {
    // About ten dictations a day over the last years, oldest first as the program appends them.
    const iso = new Date(start + i * 2.5 * 3600 * 1000).toISOString();
    const timestamp = `${iso.slice(0, 10)} ${iso.slice(11, 23)}000 UTC`;
    entries[timestamp] = {
      timestamp,
      text: "Please move the meeting with the design team to Thursday afternoon, and send the notes.",
      originalText: i % 3 ? "" : "please move the meeting with the design team to thursday afternoon and send the notes",
      textStyle: "formal",
      color: "#3b82f6",
      durationMs: 6400,
      languages: "en",
      targetApp: "Text Editor",
      restyled: i % 7 === 0,
      translated: false,
    };
  }
  return JSON.stringify(entries, null, 2);
}


const APP_ID = "com.quorel.quoreldesktop";
/** The organization whose history the benchmarks fill. */
export const ORGANIZATION = "org-personal";
// Every introduction done, so the program opens on the Voice Typing page.
const INTRODUCED = { isOnboarding: false, isVoiceTypingOnboarding: false, voiceTypingOnboarded: true, isTalveraOnboarding: false, talveraOnboarded: true, isTranslatorOnboarding: false, translatorOnboarded: true };

/**
 * The real program at `binary`, signed in through the stand-ins on the build's ports with
 * `records` dictations in its history, on the Voice Typing page once its first row shows: runs
 * `use(session)`, then ends the program and the stand-ins whatever happened.
 */
export async function withHistoryPage(binary, records, use) {
  const recognition = await startRecognitionOnBuildPort({ mode: "scripted" });
  const backend = await startBackendOnBuildPorts({ config: { recognitionUrl: recognition.url }, quiet: true });
  const home = privateHome();
  let session;
  try {
    const openedUrls = installRecordingBrowser(home);
    const data = join(home.env.XDG_DATA_HOME, APP_ID);
    mkdirSync(data, { recursive: true });
    writeFileSync(join(data, "u1-settings.json"), JSON.stringify(INTRODUCED));
    writeFileSync(join(data, `transcriptions-${ORGANIZATION}.json`), historyFile(records));
    session = await startSignedIn({ binary, home, openedUrls });
    await waitFor("the rows after sign-in", async () => session.execute(`return !!document.querySelector('[data-testid="dictation-row"]');`), { timeoutMs: 60000 });
    return await use(session);
  } finally {
    await session?.close().catch(() => {});
    await recognition.close();
    await backend.close();
    home.remove();
  }
}
