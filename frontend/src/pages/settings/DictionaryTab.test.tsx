import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ContextExtractionDialog, type SessionContextAccess } from "../../components/ContextExtractionDialog";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../platform/fakeBridge";
import { fakeNativeState, type NativeState } from "../../test/fakeNativeState";
import { membership, renderWithApp, userInfo } from "../../test/renderWithApp";
import { DictionaryDangerZone } from "./DictionaryDangerZone";
import { DictionaryEditor } from "./DictionaryEditor";
import { TagsManager } from "./TagsManager";
import { setSelectedOrganizationId } from "../../state/userStore";
import { useDictionary } from "./useDictionary";

let bridge: FakeBridge;
let native: NativeState;
let http: (request: { method: string; url: string; body: string | null }) => { status: number; body: unknown } | Promise<{ status: number; body: unknown }>;

beforeEach(() => {
  for (const level of ["debug", "info", "warn", "log", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

const userState = () => ({
  isOnboarding: false,
  isTalveraOnboarding: false,
  isTranslatorOnboarding: false,
  isVoiceTypingOnboarding: false,
  info: userInfo([membership("o1")]),
  selectedOrganizationId: "o1",
});

// The HTTP facility answered by `http`, requests kept in `sent`.
function setup(settings: Record<string, unknown> = {}) {
  bridge = installFakeBridge();
  native = fakeNativeState(bridge, { organizationId: "o1", settings });
  native.secure.set("auth_access_token", "at");
  native.secure.set("auth_expires_at", String(Date.now() + 3600_000));
  bridge.answer("plugin:app|version", "2.4.0");
  const sent: { method: string; url: string; body: string | null }[] = [];
  http = () => ({ status: 200, body: {} });
  const bodies = new Map<number, string>();
  let next = 1;
  const requests = new Map<number, { method: string; url: string; body: string | null }>();
  bridge
    .answer("plugin:http|fetch", (p: { method: string; url: string; body: string | null }) => {
      const rid = next++;
      requests.set(rid, { method: p.method, url: p.url, body: p.body === null ? null : atob(p.body) });
      return rid;
    })
    .answer("plugin:http|fetch_send", async ({ rid }: { rid: number }) => {
      const request = requests.get(rid)!;
      sent.push(request);
      const answer = await http(request);
      bodies.set(rid, JSON.stringify(answer.body));
      return { status: answer.status, statusText: "", url: request.url, headers: [["content-type", "application/json"]] };
    })
    .answer("plugin:http|fetch_read_body", ({ rid, onChunk }: { rid: number; onChunk: { __quorelChannel: number } }) => {
      queueMicrotask(() => {
        bridge.channelMessage(onChunk.__quorelChannel, { data: btoa(bodies.get(rid) ?? "") });
        bridge.channelMessage(onChunk.__quorelChannel, { end: true });
      });
      return null;
    })
    .answer("plugin:http|fetch_cancel", null);
  return sent;
}

function DictionaryProbe() {
  const dictionary = useDictionary();
  return (
    <>
      <DictionaryEditor dictionary={dictionary} />
      <DictionaryDangerZone onCleared={dictionary.clearText} />
    </>
  );
}

const stored = () => native.files.get("o1-settings.json")!.get("context") as { terms: string[]; text: string } | undefined;

describe("dictionary", () => {
  it("a text edit still pending when the page closes is written, not dropped", async () => {
    setup({ context: { terms: ["Kept"], general: [], text: "" } });
    const view = renderWithApp(<DictionaryProbe />, { state: { user: userState() } });
    const field = (await screen.findByLabelText("Context")) as HTMLTextAreaElement;
    await waitFor(() => expect(field.disabled).toBe(false));
    fireEvent.change(field, { target: { value: "Cardiology ward" } });
    view.unmount();
    await waitFor(() => expect(stored()).toEqual({ terms: ["Kept"], general: [], text: "Cardiology ward" }));
  });

  it.each([
    ["a switch to another organization", "o2"],
    ["signing out", null],
  ])("a text edit still pending at %s is written to the organization it was typed for, with its terms", async (_, next) => {
    const sent = setup({ context: { terms: ["Kept"], general: [{ key: "ward", value: "3B" }], text: "" } });
    native.files.set("o2-settings.json", new Map<string, unknown>([["context", { terms: ["Other"], general: [], text: "Theirs" }]]));
    const view = renderWithApp(<DictionaryProbe />, { state: { user: { ...userState(), info: userInfo([membership("o1"), membership("o2")]) } } });
    const field = (await screen.findByLabelText("Context")) as HTMLTextAreaElement;
    await waitFor(() => expect(field.disabled).toBe(false));
    fireEvent.change(field, { target: { value: "Cardiology ward" } });
    act(() => void view.store.dispatch(setSelectedOrganizationId(next)));
    await waitFor(() => expect(stored()).toEqual({ terms: ["Kept"], general: [{ key: "ward", value: "3B" }], text: "Cardiology ward" }));
    expect(native.files.get("o2-settings.json")!.get("context")).toEqual({ terms: ["Other"], general: [], text: "Theirs" });
    await waitFor(() => expect(sent.some((r) => r.url.endsWith("/api/v1/user/settings/desktop"))).toBe(true));
    const pushed = sent.filter((r) => r.url.endsWith("/api/v1/user/settings/desktop")).map((r) => JSON.parse(JSON.parse(r.body!).desktop_app_settings).context);
    expect(pushed.at(-1)).toEqual({ terms: ["Kept"], general: [{ key: "ward", value: "3B" }], text: "Cardiology ward" });
  });

  it("a search left applied when its field hides at ten terms hides no term, and a new term shows", async () => {
    const terms = ["Zebra", ...Array.from({ length: 10 }, (_, i) => `Term${i}`)];
    setup({ context: { terms, general: [], text: "" } });
    renderWithApp(<DictionaryProbe />, { state: { user: userState() } });
    const search = await screen.findByPlaceholderText("Search terms");
    fireEvent.change(search, { target: { value: "zeb" } });
    await waitFor(() => expect(screen.getAllByTestId("term-chip")).toHaveLength(1));
    fireEvent.click(screen.getByRole("button", { name: "Remove Zebra" }));
    await waitFor(() => expect(screen.queryByPlaceholderText("Search terms")).toBeNull());
    expect(screen.queryByText(/No terms match/)).toBeNull();
    // The product's own term and the ten stored ones.
    expect(screen.getAllByTestId("term-chip")).toHaveLength(11);
    const input = screen.getByLabelText("New terms");
    fireEvent.change(input, { target: { value: "Yak" } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(await screen.findByText("Yak")).toBeTruthy();
    // Back above ten, the search field is empty and filters nothing.
    expect((screen.getByPlaceholderText("Search terms") as HTMLInputElement).value).toBe("");
    expect(screen.getAllByTestId("term-chip")).toHaveLength(12);
  });

  it("adding terms stops at the limit with the notice; clearing says so only after the save worked", async () => {
    const big = "x".repeat(4950); // 13 characters of room: one more short term
    setup({ context: { terms: [big], general: [], text: "" } });
    renderWithApp(<DictionaryProbe />, { state: { user: userState() } });
    const input = await screen.findByLabelText("New terms");
    await waitFor(() => expect((input as HTMLInputElement).disabled).toBe(false));
    fireEvent.change(input, { target: { value: "Aspirin, Ibuprofen, Paracetamol" } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(await screen.findByText("Context limit reached. Remove some terms or context before adding more.")).toBeTruthy();
    await waitFor(() => expect(stored()?.terms).toEqual([big, "Aspirin"]));

    bridge.reject("plugin:store|save", "disk full");
    fireEvent.click(screen.getAllByRole("button", { name: "Clear" })[1]);
    fireEvent.click(await screen.findByRole("button", { name: "Confirm" }));
    expect(await screen.findByText("Could not clear the dictionary. Please try again.")).toBeTruthy();
    expect(screen.queryByText("Cleared entire dictionary.")).toBeNull();
    expect(stored()?.terms).toEqual([big, "Aspirin"]);
  });
});

describe("extraction dialog", () => {
  function renderDialog(mode: "dictionary" | "session" = "dictionary", session?: SessionContextAccess) {
    const onClose = vi.fn();
    renderWithApp(
      <MemoryRouter>
        <ContextExtractionDialog opened onClose={onClose} mode={mode} session={session} />
      </MemoryRouter>,
      { state: { user: userState(), region: { regionName: "eu", regionBaseUrl: "https://eu.example" } } },
    );
    return onClose;
  }

  const pick = (file: File) => {
    const input = document.querySelector('input[type="file"]') as HTMLInputElement;
    fireEvent.change(input, { target: { files: [file] } });
  };

  it("refuses a file over 20 MB before reading it, and an unsupported format", async () => {
    const sent = setup();
    renderDialog();
    const big = new File(["x"], "huge.pdf");
    Object.defineProperty(big, "size", { value: 20 * 1024 * 1024 + 1 });
    pick(big);
    expect(await screen.findByText("The file is too large. Files up to 20 MB can be extracted.")).toBeTruthy();
    pick(new File(["x"], "notes.rtf"));
    expect(await screen.findByText("Unsupported file format. Accepted formats: txt, md, pdf, docx")).toBeTruthy();
    expect(sent).toEqual([]);
  });

  it("sends the file as multipart with its format; closing during the request shows nothing and saves nothing", async () => {
    const sent = setup();
    let answer: (value: { status: number; body: unknown }) => void = () => {};
    http = () => new Promise((resolve) => (answer = resolve));
    const onClose = renderDialog();
    pick(new File(["%PDF-1.4 Stethoscope"], "Notes.PDF"));
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0].url).toBe("https://eu.example/api/v1/llm/extract-context/file");
    // (The test DOM's File loses its name on the way into the request body; the webview keeps it.)
    expect(sent[0].body).toMatch(/name="file"; filename="[^"]+"[\s\S]*%PDF-1.4 Stethoscope[\s\S]*name="organization_id"\r\n\r\no1[\s\S]*name="file_format"\r\n\r\npdf/);
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalled();
    await act(async () => answer({ status: 500, body: {} }));
    await new Promise((r) => setTimeout(r, 50));
    expect(document.querySelector(".mantine-Notification-root")).toBeNull();
    expect(stored()).toBeUndefined();
  });

  it("in session mode cuts what would pass the warning length and says what was left out", async () => {
    setup({ context: { terms: ["y".repeat(4400)], general: [], text: "" } });
    http = () => ({
      status: 200,
      body: {
        terms: ["Alpha", "Beta", "G".repeat(60)],
        general: [
          { key: "topic", value: "v".repeat(20) },
          { key: "place", value: "w".repeat(20) },
        ],
      },
    });
    const setSessionContext = vi.fn();
    renderDialog("session", { sessionContext: null, setSessionContext });
    expect(screen.getByText("Add notes to improve transcription")).toBeTruthy();
    await waitFor(() => expect(screen.getByRole("button", { name: "Extract from text" })).toBeTruthy());
    fireEvent.change(screen.getByLabelText("Text to extract from"), { target: { value: "Meeting about Alpha" } });
    fireEvent.click(screen.getByRole("button", { name: "Extract from text" }));
    expect(await screen.findByText("Context extracted!")).toBeTruthy();
    expect(screen.getByText("We extracted 2 terms from your input. This context will be used alongside the context you set in settings.")).toBeTruthy();
    expect(screen.getByText("2 general context entries and 1 term were not applied as applying them would exceed the context limit.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Apply extra context" }));
    await waitFor(() => expect(setSessionContext).toHaveBeenCalledWith({ terms: ["Alpha", "Beta"], general: [], text: "" }));
    expect(await screen.findByText("Extra context applied.")).toBeTruthy();
  });

  it("in session mode with a session context opens the editor, and Clear empties the session context", async () => {
    setup();
    const setSessionContext = vi.fn();
    renderDialog("session", { sessionContext: { terms: ["Kickoff", "Kickoff"], general: [], text: "" }, setSessionContext });
    expect(await screen.findByText("Edit context")).toBeTruthy();
    expect(screen.getAllByTestId("term-chip")).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Clear" }));
    fireEvent.click(await screen.findByRole("button", { name: "Confirm" }));
    await waitFor(() => expect(setSessionContext).toHaveBeenCalledWith({ terms: [], general: [], text: "" }));
  });
});

describe("tags", () => {
  it("re-reads the list before sending it, so another member's new tag is kept; a duplicate by case sends nothing", async () => {
    const sent = setup();
    let tags = [{ id: "t1", tag: "Meeting", organization_id: "o1", created_at: "", default: false }];
    http = (request) => {
      if (request.method === "GET") return { status: 200, body: { tags } };
      const body = JSON.parse(request.body!) as { tags: { id: string | null; tag: string }[] };
      tags = body.tags.map((t, i) => ({ id: t.id ?? `n${i}`, tag: t.tag, organization_id: "o1", created_at: "", default: false }));
      return { status: 200, body: { tags } };
    };
    renderWithApp(<TagsManager />, { state: { user: userState() } });
    expect(await screen.findByText("Meeting")).toBeTruthy();
    // Another member adds a tag meanwhile.
    tags = [...tags, { id: "t2", tag: "Client", organization_id: "o1", created_at: "", default: false }];

    fireEvent.click(screen.getByText("Add tag"));
    const field = screen.getByPlaceholderText("New tag name");
    fireEvent.change(field, { target: { value: "meeting" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(await screen.findByText("This tag already exists.")).toBeTruthy();
    expect(sent.filter((r) => r.method === "POST")).toEqual([]);

    fireEvent.change(field, { target: { value: " Idea " } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(await screen.findByText("Tag added successfully.")).toBeTruthy();
    const [post] = sent.filter((r) => r.method === "POST");
    expect(JSON.parse(post.body!).tags).toEqual([
      { id: "t1", tag: "Meeting" },
      { id: "t2", tag: "Client" },
      { id: null, tag: "Idea" },
    ]);
  });
});
