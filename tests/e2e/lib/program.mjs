// The program signed in against both stand-ins, the way a returning user meets it: recognition
// on the build's port (the only one the pages' content policy allows), the back end handing it
// out with each key, a private home whose user has been through the introductions, the sign-in
// through the browser and the deep link. `stop` ends all of it, partial starts too.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { privateHome } from "./env.mjs";
import { clearStoredSession, installRecordingBrowser, startBackendOnBuildPorts, startRecognitionOnBuildPort, startSignedIn } from "./session.mjs";

export const APP_ID = "com.quorel.quoreldesktop";
const USER = "u1";
const INTRODUCED = { isOnboarding: false, isVoiceTypingOnboarding: false, voiceTypingOnboarded: true, isTalveraOnboarding: false, talveraOnboarded: true, isTranslatorOnboarding: false, translatorOnboarded: true };

/** recognition: options of the recognition stand-in; backendConfig: the back end's config. */
export async function startSignedInProgram({ binary, recognition = { mode: "scripted" }, backendConfig = {} }) {
  const fixture = { binary };
  fixture.stop = async () => {
    if (fixture.session) await clearStoredSession(fixture.session).catch(() => {});
    await fixture.session?.close().catch(() => {});
    await fixture.recognition?.close();
    await fixture.backend?.close();
    fixture.home?.remove();
  };
  try {
    fixture.recognition = await startRecognitionOnBuildPort(recognition);
    fixture.backend = await startBackendOnBuildPorts({ config: { recognitionUrl: fixture.recognition.url, ...backendConfig }, quiet: true });
    const home = (fixture.home = privateHome());
    const openedUrls = installRecordingBrowser(home);
    fixture.data = join(home.env.XDG_DATA_HOME, APP_ID);
    mkdirSync(fixture.data, { recursive: true });
    writeFileSync(join(fixture.data, `${USER}-settings.json`), JSON.stringify(INTRODUCED));
    fixture.session = await startSignedIn({ binary, home, openedUrls });
    return fixture;
  } catch (error) {
    await fixture.stop();
    throw error;
  }
}
