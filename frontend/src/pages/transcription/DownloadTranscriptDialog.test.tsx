import { fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { removeFakeBridge } from "../../platform/fakeBridge";
import { FakeShell } from "../../test/fakeShell";
import { renderWithApp } from "../../test/renderWithApp";
import { DownloadTranscriptDialog } from "./DownloadTranscriptDialog";

let shell: FakeShell;
const BASE = "https://eu.example";

beforeEach(() => {
  shell = new FakeShell();
  shell.bridge.answer("plugin:dialog|save", "/home/ana/out.txt");
  shell.bridge.answer("write_file", null);
  shell.http = () => ({ status: 200, headers: { "content-type": "text/plain" }, body: "FILE" });
});
afterEach(() => removeFakeBridge());

function open(onClose = vi.fn()) {
  const result = renderWithApp(
    <DownloadTranscriptDialog
      opened
      onClose={onClose}
      transcriptionId="t/1"
      transcriptionName="a/b:c?x*"
      tokens={[{ text: "Hello", speaker: "1", start_ms: 65000 }]}
      speakerNames={{}}
      hasSpeakers={false}
      hasLanguageLabels={false}
      hasTranslation={false}
    />,
    { state: { region: { regionName: "eu", regionBaseUrl: BASE } } },
  );
  return { ...result, onClose };
}

const exportRequests = () => shell.requests.filter((r) => r.url === `${BASE}/api/v1/transcriptions/t%2F1/export`);

describe("DownloadTranscriptDialog", () => {
  it("exports with the token, asks where to save with the clean name, writes the bytes and closes", async () => {
    shell.signIn({ access: "at-9" });
    const { onClose } = open();
    expect(screen.getByRole("button", { name: "Speaker names" })).toHaveProperty("disabled", true);
    fireEvent.click(screen.getByRole("button", { name: "Plain text (.txt)" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    const [request] = exportRequests();
    expect(request.method).toBe("POST");
    expect(request.headers["x-access-token"]).toBe("Bearer at-9");
    expect(request.headers["x-os"]).toBe("linux");
    expect(JSON.parse(request.body ?? "")).toEqual({ format: "txt", speaker_labels: false, timestamps: false, language_labels: false, filename: "a-b-c-x-" });
    expect(shell.bridge.callsOf("plugin:dialog|save")).toEqual([{ title: null, defaultPath: "a-b-c-x-.txt", filters: [{ name: "Text", extensions: ["txt"] }] }]);
    expect(shell.bridge.callsOf("write_file")).toEqual([{ path: "/home/ana/out.txt", contents: [70, 73, 76, 69] }]);
    expect(await screen.findByText('Transcript saved as "out.txt".')).toBeTruthy();
  });

  it.each([
    ["the export is refused", () => (shell.http = () => ({ status: 500, body: "{}" }))],
    ["the file cannot be written", () => shell.bridge.reject("write_file", "Permission denied (os error 13)")],
  ])("says so when %s, and stays open", async (_case, fail) => {
    shell.signIn();
    fail();
    const { onClose } = open();
    fireEvent.click(screen.getByRole("button", { name: "PDF document (.pdf)" }));
    expect(await screen.findByText("Couldn't download the transcript.")).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
  });

  it("writes nothing when the save dialog is cancelled", async () => {
    shell.signIn();
    shell.bridge.answer("plugin:dialog|save", null);
    const { onClose } = open();
    fireEvent.click(screen.getByRole("button", { name: "Word document (.docx)" }));
    await waitFor(() => expect(shell.bridge.callsOf("plugin:dialog|save")).toHaveLength(1));
    await waitFor(() => expect(screen.getByRole("button", { name: "Word document (.docx)" }).getAttribute("data-loading")).toBeNull());
    expect(shell.bridge.callsOf("write_file")).toEqual([]);
    expect(onClose).not.toHaveBeenCalled();
  });

  // A refresh that cannot get through is no reason to sign out: only a 401 answer is.
  it.each([
    ["the token refresh answers 503", () => ({ status: 503, body: "{}" })],
    ["the token refresh cannot reach the network", () => Promise.reject(new Error("network down"))],
  ])("downloads with the still-valid token when %s, and keeps the session", async (_case, refresh) => {
    shell.signIn({ access: "at-valid", refresh: "rt-keep", expiresAt: Date.now() + 60_000 });
    shell.http = (req) => (req.url.endsWith("/export") ? { status: 200, headers: { "content-type": "text/plain" }, body: "FILE" } : refresh());
    const { store, onClose } = open();
    store.dispatch({ type: "authStore/setAuthStatus", payload: "authenticated" });
    fireEvent.click(screen.getByRole("button", { name: "Plain text (.txt)" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(exportRequests()[0].headers["x-access-token"]).toBe("Bearer at-valid");
    expect(store.getState().auth.authStatus).toBe("authenticated");
    expect(shell.secure.get("auth_refresh_token")).toBe("rt-keep");
  });

  it("says the download failed, and keeps the session, when there is no token to send", async () => {
    const { store, onClose } = open();
    store.dispatch({ type: "authStore/setAuthStatus", payload: "authenticated" });
    fireEvent.click(screen.getByRole("button", { name: "Plain text (.txt)" }));
    expect(await screen.findByText("Couldn't download the transcript.")).toBeTruthy();
    expect(exportRequests()).toEqual([]);
    expect(store.getState().auth.authStatus).toBe("authenticated");
    expect(onClose).not.toHaveBeenCalled();
  });

  it("ends the session when the export is answered 401", async () => {
    shell.signIn({ access: "at-old" });
    shell.http = () => ({ status: 401, body: "{}" });
    const { store } = open();
    store.dispatch({ type: "authStore/setAuthStatus", payload: "authenticated" });
    fireEvent.click(screen.getByRole("button", { name: "Plain text (.txt)" }));
    await waitFor(() => expect(store.getState().auth.authStatus).toBe("unauthenticated"));
    expect(screen.queryByText("Couldn't download the transcript.")).toBeNull();
  });
});
