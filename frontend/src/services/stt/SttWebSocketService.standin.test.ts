// The speech client against the real recognition stand-in (tests/fakes/recognition) over loopback,
// with the page's WebSocket implementation.
import { spawn, type ChildProcess } from "node:child_process";
import { resolve } from "node:path";
import { createInterface } from "node:readline";
import { afterAll, beforeAll, expect, it } from "vitest";
import { SttWebSocketService } from "./SttWebSocketService";
import { joinTokenTexts, type SttServerMessage } from "./types";

const SERVER = resolve(__dirname, "../../../../tests/fakes/recognition/server.mjs");
let child: ChildProcess;
let url = "";
let httpUrl = "";

async function waitFor<T>(check: () => T | undefined | false, what: string, timeoutMs = 10_000): Promise<T> {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 10));
  }
}

beforeAll(async () => {
  child = spawn(process.execPath, [SERVER, "--port", "0", "--mode", "scripted"], { stdio: ["ignore", "pipe", "inherit"] });
  const line = await new Promise<string>((done, fail) => {
    child.once("exit", (code) => fail(new Error(`stand-in exited with ${code}`)));
    createInterface({ input: child.stdout! }).once("line", done);
  });
  url = /listening on (\S+)/.exec(line)![1];
  httpUrl = url.replace(/^ws/, "http").replace(/\/transcribe-websocket$/, "");
  const script = { text: "Testing one two.", msPerToken: 100, language: "en" };
  await fetch(`${httpUrl}/control/script`, { method: "PUT", body: JSON.stringify({ script }) });
});

afterAll(() => {
  child?.kill();
});

it("streams audio to the stand-in and receives its tokens and finished", async () => {
  const client = new SttWebSocketService({
    fetchTemporaryKey: async (organizationId) => (await fetch(`${httpUrl}/control/keys`, { method: "POST", body: JSON.stringify({ organization_id: organizationId }) })).json(),
    createWebSocket: (address) => new WebSocket(address),
    defaultWebSocketUrl: () => url,
    now: () => Date.now(),
  });
  const messages: SttServerMessage[] = [];
  let finished = false;
  client.init({ organizationId: "org-7", config: { language_hints: ["en"] }, callbacks: { onMessage: (m) => messages.push(m), onFinished: () => (finished = true) } });

  // Audio sent while connecting waits in the buffer and goes out after the start message.
  const tone = new Uint8Array(3200);
  new DataView(tone.buffer).setInt16(0, 12000, true);
  const starting = client.start();
  for (let i = 0; i < 5; i++) client.sendAudio(tone);
  await starting;
  await waitFor(() => client.currentState.status === "Connected", "the connection");
  await waitFor(() => messages.some((m) => m.total_audio_proc_ms === 500), "the buffered audio to be processed");
  client.sendFinalize();
  await waitFor(() => finished, "finished");

  const finals = messages.flatMap((m) => m.tokens ?? []).filter((t) => t.is_final);
  expect(joinTokenTexts(finals)).toBe("Testing one two.");
  expect(client.currentState.status).toBe("Closed");

  const sessions = (await (await fetch(`${httpUrl}/control/sessions`)).json()) as Array<{ keyOrganizationId: string; start: Record<string, unknown>; audio: { frames: number; peak: number } }>;
  const session = sessions.at(-1)!;
  expect(session.keyOrganizationId).toBe("org-7");
  expect(session.start).toMatchObject({ language_hints: ["en"], model: "stt-rt-v4", sample_rate: 16000 });
  expect(session.audio).toMatchObject({ frames: 5, peak: 12000 });
});
