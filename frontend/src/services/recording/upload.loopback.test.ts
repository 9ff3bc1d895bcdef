// The upload road against the back-end stand-in over loopback: presigned address, the multipart
// upload (played by the fake bridge the way the native command sends it), the trigger, and the
// long poll of the final transcript.
import { readFileSync, mkdtempSync, writeFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, expect, it, vi } from "vitest";
import type { FakeBackend } from "../../../../tests/fakes/backend/server.mjs";
import { regionalApi } from "../api/regionalApi";
import { appStore } from "../../state/store";
import { setRegion } from "../../state/regionStore";
import { FakeShell, forwardToNetwork } from "../../test/fakeShell";
import { triggerAsyncTranscription, uploadToBucket } from "./upload";
import { waitForAsyncCompletion } from "./waitForAsync";

const backend = vi.hoisted(() => ({ current: undefined as FakeBackend | undefined }));

vi.mock("../../config/settings", async (original) => {
  const { startBackend } = await import("../../../../tests/fakes/backend/server.mjs");
  backend.current = await startBackend();
  const { settings } = await original<typeof import("../../config/settings")>();
  return { settings: { ...settings, backendUrl: backend.current.origins.global } };
});

let dir: string;
let tokens: { access_token: string; refresh_token: string };
beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), "upload-test-"));
  const fake = backend.current!;
  // Sign in through the stand-in's own road (it plays the browser).
  const { createHash, randomBytes } = await import("node:crypto");
  const verifier = randomBytes(28).toString("hex");
  const challenge = createHash("sha256").update(verifier).digest("base64url");
  const query = new URLSearchParams({ response_type: "code", client_id: "MobileApp", redirect_uri: "quorel://auth-redirect", scope: "read write", code_challenge: challenge, code_challenge_method: "S256", state: "s" });
  const auth = await fetch(`${fake.origins.global}/o/authorize/?${query}`, { redirect: "manual" });
  const code = new URL(auth.headers.get("location")!).searchParams.get("code")!;
  const answer = await fetch(`${fake.origins.global}/o/token/`, {
    method: "POST",
    headers: { "content-type": "application/x-www-form-urlencoded" },
    body: new URLSearchParams({ grant_type: "authorization_code", code, client_id: "MobileApp", redirect_uri: "quorel://auth-redirect", code_verifier: verifier }).toString(),
  });
  tokens = await answer.json();
  fake.config.rotateRefreshTokens = false;
});
afterAll(async () => {
  await backend.current?.close();
  rmSync(dir, { recursive: true, force: true });
});

let shell: FakeShell;
beforeEach(() => {
  const fake = backend.current!;
  fake.reset();
  Object.assign(fake.config, { transcriptionMode: "scripted", scriptedTranscript: "Final words here.", presignStatus: null, storageStatus: null, triggerStatus: null, waitTimeoutMs: 200 });
  appStore.dispatch(setRegion({ name: "main", baseUrl: fake.origins.regional }));
  shell = new FakeShell();
  shell.http = forwardToNetwork();
  shell.signIn({ access: tokens.access_token, refresh: tokens.refresh_token, userId: "u1", organizationId: "org-personal" });
  // The native multipart upload: form fields in order, then the file; progress per 8 KiB chunk.
  shell.bridge.answer("upload_multipart", async (p: { url: string; filePath: string; fileFieldName: string; formData: Record<string, string> | null; onProgress: { __quorelChannel: number } }) => {
    const bytes = readFileSync(p.filePath);
    const boundary = "----nativeUploadBoundary";
    const head = Object.entries(p.formData ?? {})
      .map(([k, v]) => `--${boundary}\r\nContent-Disposition: form-data; name="${k}"\r\n\r\n${v}\r\n`)
      .join("");
    const name = p.filePath.split("/").pop();
    const body = Buffer.concat([Buffer.from(`${head}--${boundary}\r\nContent-Disposition: form-data; name="${p.fileFieldName}"; filename="${name}"\r\nContent-Type: application/octet-stream\r\n\r\n`), bytes, Buffer.from(`\r\n--${boundary}--\r\n`)]);
    for (let sent = 0; sent < bytes.length; ) {
      const chunk = Math.min(8192, bytes.length - sent);
      sent += chunk;
      shell.bridge.channelMessage(p.onProgress.__quorelChannel, { progress: chunk, progressTotal: sent, total: bytes.length, transferSpeed: 0 });
    }
    const res = await fetch(p.url, { method: "POST", headers: { "content-type": `multipart/form-data; boundary=${boundary}` }, body });
    const text = await res.text();
    if (!res.ok) throw `request failed with status code ${res.status}: ${text}`;
    return text;
  });
  for (const level of ["debug", "info", "warn"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

type StoredRecord = { id: string; async_transcription_status: string; tokens: Array<{ text: string }> };
const storedRecord = (id: string) => (backend.current!.data as { transcriptions: StoredRecord[] }).transcriptions.find((t) => t.id === id)!;

async function newRecord(): Promise<string> {
  const answer = await appStore
    .dispatch(regionalApi.endpoints.saveTranscription.initiate({ organization_id: "org-personal", name: "Recording-x", tokens: [], parameters: {}, transcription_started_at: "", transcription_finished_at: "", transcription_type: "transcription", duration_ms: null, session_id: "S" }))
    .unwrap();
  return answer.transcription.id;
}

function audioFile(size: number): string {
  const path = join(dir, `a${size}.wav`);
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 7) & 0xff;
  writeFileSync(path, bytes);
  return path;
}

it("uploads with progress, triggers the final transcription with fresh headers, and the wait ends once it is done", async () => {
  const fake = backend.current!;
  const id = await newRecord();
  const file = audioFile(40_000);
  const progress: Array<[number, number]> = [];
  const objectKey = await uploadToBucket({ fileUri: file, id, onProgress: (sent, total) => progress.push([sent, total]) });
  expect(progress.at(-1)).toEqual([40_000, 40_000]);
  expect(progress.length).toBe(5);
  expect(readFileSync(fake.storage.get(objectKey)!.path).equals(readFileSync(file))).toBe(true);

  // The headers are read at each call: a token renewed meanwhile is the one sent.
  const renewed = await fetch(`${fake.origins.global}/o/token/`, {
    method: "POST",
    headers: { "content-type": "application/x-www-form-urlencoded" },
    body: new URLSearchParams({ grant_type: "refresh_token", refresh_token: tokens.refresh_token, client_id: "MobileApp" }).toString(),
  }).then((r) => r.json());
  shell.secure.set("auth_access_token", renewed.access_token);
  await triggerAsyncTranscription({ id, objectKey, durationMs: 1234, parameters: { language_hints: ["en"] } });
  const trigger = fake.requests.find((r) => r.path.endsWith("/async-transcription-bucket"))!;
  expect(trigger.body).toEqual({ object_key: objectKey, params: { language_hints: ["en"] }, duration_ms: 1234 });
  expect(trigger.headers.authorization).toBe(`Bearer ${renewed.access_token}`);
  expect(trigger.headers["x-app-version"]).toBe("1.6.0");
  expect(trigger.headers["x-os"]).toBe("linux");

  const done = vi.fn();
  await waitForAsyncCompletion({ id, request: (x) => appStore.dispatch(regionalApi.endpoints.waitForAsyncTranscriptionCompleted.initiate(x)).unwrap(), onComplete: done, onError: vi.fn(), isActive: () => true });
  expect(done).toHaveBeenCalledOnce();
  const record = storedRecord(id);
  expect(record.async_transcription_status).toBe("completed");
  expect(record.tokens.map((t) => t.text).join("")).toBe("Final words here.");
});

it.each([
  { knob: { presignStatus: 500 }, message: "Failed to get presigned URL: 500" },
  { knob: { storageStatus: 503 }, message: "Bucket upload failed: request failed with status code 503: storage refused the upload" },
])("fails the upload with a clear message: $message", async ({ knob, message }) => {
  Object.assign(backend.current!.config, knob);
  const id = await newRecord();
  await expect(uploadToBucket({ fileUri: audioFile(100), id, onProgress: () => {} })).rejects.toThrow(message);
});

it("reports a refused trigger with its status and body", async () => {
  const id = await newRecord();
  const objectKey = await uploadToBucket({ fileUri: audioFile(100), id, onProgress: () => {} });
  backend.current!.config.triggerStatus = 502;
  await expect(triggerAsyncTranscription({ id, objectKey, uploadMode: "redoUploadAsync" })).rejects.toThrow('Failed to trigger redo-async-transcription-bucket: 502 - {"detail":"trigger refused by knob"}');
});

it("asks again 5 s after each 408, does not log them as errors, and calls nothing once the page has gone", async () => {
  const id = await newRecord();
  const delays: number[] = [];
  const done = vi.fn();
  // Pending for two polls, then finished.
  let polls = 0;
  const request = async (x: string) => {
    polls++;
    if (polls === 3) storedRecord(x).async_transcription_status = "completed";
    return appStore.dispatch(regionalApi.endpoints.waitForAsyncTranscriptionCompleted.initiate(x)).unwrap();
  };
  await waitForAsyncCompletion({ id, request, onComplete: done, onError: vi.fn(), isActive: () => true, delay: async (ms) => void delays.push(ms) });
  expect(delays).toEqual([5000, 5000]);
  expect(done).toHaveBeenCalledOnce();
  expect(vi.mocked(console.error).mock.calls.filter(([first]) => String(first).includes("API Error"))).toEqual([]);

  // The holder goes while a poll is on its way: its answer calls nothing.
  let active = true;
  const late = vi.fn();
  await waitForAsyncCompletion({
    id,
    request: async (x) => {
      active = false;
      return appStore.dispatch(regionalApi.endpoints.waitForAsyncTranscriptionCompleted.initiate(x)).unwrap();
    },
    onComplete: late,
    onError: late,
    isActive: () => active,
  });
  expect(late).not.toHaveBeenCalled();
});
