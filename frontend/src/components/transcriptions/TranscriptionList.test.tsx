import { fireEvent, screen, waitFor as waitForDefault, within } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { removeFakeBridge } from "../../platform/fakeBridge";
import { FakeShell } from "../../test/fakeShell";
import { listQueries, project, record, REGION, serveTranscriptions, type FakeData } from "../../test/fakeTranscriptions";
import { membership, renderWithApp, userInfo } from "../../test/renderWithApp";
import { TranscriptionList } from "./TranscriptionList";

let shell: FakeShell;
beforeEach(() => {
  shell = new FakeShell();
  shell.bridge.answer("delete_recording", null);
  for (const level of ["debug", "info", "warn", "error", "log"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

function renderList(data: FakeData, { viewer = false, onEmptyChange = vi.fn() } = {}) {
  serveTranscriptions(shell, data);
  const router = createMemoryRouter(
    [
      { path: "/transcribe", element: <TranscriptionList type="transcription" onEmptyChange={onEmptyChange} /> },
      { path: "*", element: <p>elsewhere</p> },
    ],
    { initialEntries: ["/transcribe"] },
  );
  const o1 = membership("o1", { is_creator: !viewer });
  const view = renderWithApp(<RouterProvider router={router} />, {
    state: {
      user: { info: userInfo([o1]), selectedOrganizationId: "o1", isOnboarding: false, isTalveraOnboarding: false, isTranslatorOnboarding: false, isVoiceTypingOnboarding: false },
      region: { regionName: "eu", regionBaseUrl: REGION },
    },
  });
  return { ...view, router, onEmptyChange };
}

const many = (n: number) => Array.from({ length: n }, (_, i) => record(`r${i + 1}`, { created_at: new Date(Date.UTC(2026, 2, 5, 10, 0, n - i)).toISOString() }));
const waitFor = <T,>(check: () => T) => waitForDefault(check, { timeout: 15_000 });
const rows = () => screen.queryAllByTestId("transcription-row");
const team = project("p-team", { name: "Team notes", display_icon: "rocket", display_color: "#7950F2" });
const personal = project("p-personal", { is_personal: true, name: "Personal" });

// Thirty rows take a while to render on a busy machine; the waits allow for it.
describe("TranscriptionList", { timeout: 60_000 }, () => {
  it("pages 31 records: two pagers, page 2 asks for offset 30 and shows one row", async () => {
    renderList({ records: many(31), projects: [personal], tags: [] });
    await waitFor(() => expect(rows()).toHaveLength(30));
    expect(screen.getByTestId("transcription-count").textContent).toBe("31 Transcriptions");
    expect(screen.getAllByLabelText("Pages")).toHaveLength(2);
    const first = listQueries(shell)[0];
    expect(Object.fromEntries(first)).toMatchObject({ organization_id: "o1", author_ids: "u1", transcription_type: "transcription", limit: "30", offset: "0" });
    fireEvent.click(within(screen.getAllByLabelText("Pages")[0]).getByRole("button", { name: "2" }));
    await waitFor(() => expect(rows()).toHaveLength(1));
    expect(listQueries(shell).at(-1)!.get("offset")).toBe("30");
  });

  it("a tag or a new search from page 2 asks for page 1 again", async () => {
    const records = many(31).map((r, i) => (i < 2 ? { ...r, tags: [{ id: "t1", tag: "meeting", organization_id: "o1", created_at: "", default: false }] } : r));
    renderList({ records, projects: [personal], tags: [{ id: "t1", tag: "meeting" }] });
    await waitFor(() => expect(rows()).toHaveLength(30));
    fireEvent.click(within(screen.getAllByLabelText("Pages")[0]).getByRole("button", { name: "2" }));
    await waitFor(() => expect(rows()).toHaveLength(1));

    fireEvent.click(screen.getByLabelText("Filter by tags"));
    fireEvent.click(await screen.findByRole("menuitem", { name: "meeting" }));
    await waitFor(() => expect(rows()).toHaveLength(2));
    expect(Object.fromEntries(listQueries(shell).at(-1)!)).toMatchObject({ offset: "0", tag_ids: "t1" });

    fireEvent.click(screen.getByRole("menuitem", { name: "Clear filter", hidden: true }));
    await waitFor(() => expect(rows()).toHaveLength(30));
    fireEvent.click(within(screen.getAllByLabelText("Pages")[0]).getByRole("button", { name: "2" }));
    await waitFor(() => expect(rows()).toHaveLength(1));
    fireEvent.change(screen.getByPlaceholderText("Search"), { target: { value: "Recording r1" } });
    await waitFor(() => expect(listQueries(shell).at(-1)!.get("search")).toBe("Recording r1"));
    expect(listQueries(shell).at(-1)!.get("offset")).toBe("0");
    await waitFor(() => expect(rows().length).toBeGreaterThan(1));
  });

  it("shows the project badge only outside the personal project, and the badge opens the project", async () => {
    const { router } = renderList({ records: [record("a", { project_id: "p-team" }), record("b")], projects: [personal, team], tags: [] });
    await waitFor(() => expect(rows()).toHaveLength(2));
    const [a, b] = rows();
    expect(within(b).queryByText("Personal")).toBeNull();
    fireEvent.click(within(a).getByText("Team notes"));
    await waitFor(() => expect(router.state.location.pathname).toBe("/projects/p-team"));
    expect(router.state.location.state).toEqual({ from: "Back to Talvera", path: "/transcribe" });
  });

  it.each([
    { viewer: false, items: ["Move to project", "View", "Delete recording"] },
    { viewer: true, items: ["View"] },
  ])("viewer $viewer sees $items", async ({ viewer, items }) => {
    renderList({ records: [record("a")], projects: [personal], tags: [] }, { viewer });
    await waitFor(() => expect(rows()).toHaveLength(1));
    fireEvent.click(within(rows()[0]).getByLabelText("Actions"));
    await waitFor(() => expect(screen.getAllByRole("menuitem").map((m) => m.textContent)).toEqual(items));
  });

  it.each([
    { status: 204, gone: true, message: "Successfully deleted the recording." },
    { status: 403, gone: false, message: "Couldn't delete recording. Please try again later." },
  ])("delete answered $status: local recording removed $gone", async ({ status, gone, message }) => {
    renderList({ records: many(31), projects: [personal], tags: [], deleteStatus: status });
    await waitFor(() => expect(rows()).toHaveLength(30));
    fireEvent.click(within(rows()[0]).getByLabelText("Actions"));
    fireEvent.click(await screen.findByRole("menuitem", { name: "Delete recording" }));
    fireEvent.click(await screen.findByRole("button", { name: "Confirm", hidden: true }));
    expect(await screen.findByText(message)).toBeTruthy();
    expect(shell.bridge.callsOf("delete_recording")).toEqual(gone ? [{ id: "r1" }] : []);
    if (gone) await waitFor(() => expect(screen.getByTestId("transcription-count").textContent).toBe("30 Transcriptions"));
  });

  it("pulls the page back when deletes leave it beyond the last one", async () => {
    renderList({ records: many(31), projects: [personal], tags: [] });
    await waitFor(() => expect(rows()).toHaveLength(30));
    fireEvent.click(within(screen.getAllByLabelText("Pages")[0]).getByRole("button", { name: "2" }));
    await waitFor(() => expect(rows()).toHaveLength(1));
    fireEvent.click(within(rows()[0]).getByLabelText("Actions"));
    fireEvent.click(await screen.findByRole("menuitem", { name: "Delete recording" }));
    fireEvent.click(await screen.findByRole("button", { name: "Confirm", hidden: true }));
    await waitFor(() => expect(rows()).toHaveLength(30));
    expect(listQueries(shell).at(-1)!.get("offset")).toBe("0");
    expect(screen.queryAllByLabelText("Pages")).toHaveLength(0);
  });

  it("reports an empty answer and whether a filter made it empty", async () => {
    const { onEmptyChange } = renderList({ records: [record("a")], projects: [personal], tags: [] });
    await waitFor(() => expect(onEmptyChange).toHaveBeenLastCalledWith(false, false));
    fireEvent.change(screen.getByPlaceholderText("Search"), { target: { value: "nothing like it" } });
    await waitFor(() => expect(onEmptyChange).toHaveBeenLastCalledWith(true, true));
    expect(screen.queryByTestId("transcription-count")).toBeNull();
  });
});
