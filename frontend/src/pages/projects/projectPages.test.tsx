import { fireEvent, screen, waitFor as waitForDefault, within } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { removeFakeBridge } from "../../platform/fakeBridge";
import { RecordingContext, type RecordingValue } from "../../services/recording/RecordingContext";
import { FakeShell } from "../../test/fakeShell";
import { listQueries, project, record, REGION, serveTranscriptions, type FakeData } from "../../test/fakeTranscriptions";
import { membership, renderWithApp, userInfo } from "../../test/renderWithApp";
import ProjectDetailPage from "./ProjectDetailPage";
import ProjectsPage from "./ProjectsPage";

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

const waitFor = <T,>(check: () => T) => waitForDefault(check, { timeout: 15_000 });
const personal = project("p-personal", { is_personal: true, name: "Personal" });
const research = project("p1", { name: "Research", member_count: 3, transcription_count: 2 });

// The live session as the project page sees it: idle, or recording.
function recordingValue(isRecording: boolean) {
  return { isRecording, isUploading: false, uploadSource: null, uploadProgress: 0, uploadTotal: 0, setSelectedProjectId: vi.fn(), uploadPickedFile: vi.fn() } as unknown as RecordingValue;
}

function renderAt(path: string, data: FakeData, { viewer = false, recording = recordingValue(false) } = {}) {
  serveTranscriptions(shell, data);
  const router = createMemoryRouter(
    [
      { path: "/projects", element: <ProjectsPage /> },
      { path: "/projects/:projectId", element: <ProjectDetailPage /> },
      { path: "*", element: <p>elsewhere</p> },
    ],
    { initialEntries: [path] },
  );
  const ui = (
    <RecordingContext.Provider value={recording}>
      <RouterProvider router={router} />
    </RecordingContext.Provider>
  );
  const view = renderWithApp(ui, {
    state: {
      user: { info: userInfo([membership("o1", { is_creator: !viewer })]), selectedOrganizationId: "o1", isOnboarding: false, isTalveraOnboarding: false, isVoiceTypingOnboarding: false, isTranslatorOnboarding: false },
      region: { regionName: "eu", regionBaseUrl: REGION },
    },
  });
  return { ...view, router };
}

const sent = (method: string, path: string) => shell.requests.filter((r) => r.method === method && new URL(r.url).pathname === path).map((r) => JSON.parse(r.body ?? "null"));

describe("ProjectsPage", { timeout: 60_000 }, () => {
  it.each([
    { viewer: false, personalOrg: false, disabled: false, members: true },
    { viewer: true, personalOrg: false, disabled: true, members: true },
    { viewer: false, personalOrg: true, disabled: false, members: false },
  ])("viewer $viewer, personal organization $personalOrg", async ({ viewer, personalOrg, disabled, members }) => {
    renderAt("/projects", { records: [], projects: [personal, research], tags: [], organization: { is_personal: personalOrg, members: [] } }, { viewer });
    const card = await screen.findByTestId("project-card");
    await waitFor(() => expect(within(card).queryByLabelText("Members") !== null).toBe(members));
    expect(screen.getByRole("button", { name: "New project" }).hasAttribute("disabled")).toBe(disabled);
  });

  it("shows the empty state when only the personal project exists", async () => {
    renderAt("/projects", { records: [], projects: [personal], tags: [] });
    expect(await screen.findByText("No projects yet")).toBeTruthy();
  });

  it("creates a project with the name trimmed", async () => {
    renderAt("/projects", { records: [], projects: [personal], tags: [] });
    fireEvent.click(await screen.findByRole("button", { name: "New project" }));
    fireEvent.change(await screen.findByLabelText(/Project name/), { target: { value: "  Team  " } });
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    expect(await screen.findByText('Project "Team" has been created.')).toBeTruthy();
    expect(sent("POST", "/api/v1/projects/")).toEqual([{ organization_id: "o1", name: "Team", display_icon: "folder", display_color: "#1881FF", user_ids: [] }]);
  });
});

describe("ProjectDetailPage", { timeout: 60_000 }, () => {
  const many = (n: number) => Array.from({ length: n }, (_, i) => record(`r${i + 1}`, { project_id: "p1" }));

  it("counts 61 transcriptions on three pages and asks for the project's records", async () => {
    renderAt("/projects/p1", { records: many(61), projects: [personal, research], tags: [] });
    await waitFor(() => expect(screen.getByTestId("transcription-count").textContent).toBe("61 Transcriptions"));
    expect(within(screen.getAllByLabelText("Pages")[0]).getByRole("button", { name: "3" })).toBeTruthy();
    expect(Object.fromEntries(listQueries(shell)[0])).toMatchObject({ project_id: "p1", order_by: "-created_at", limit: "30", offset: "0" });
  });

  it("a viewer sees neither the project's actions nor editing, and only View on rows", async () => {
    renderAt("/projects/p1", { records: many(1), projects: [personal, research], tags: [] }, { viewer: true });
    await waitFor(() => expect(screen.getAllByTestId("transcription-row")).toHaveLength(1));
    expect(screen.queryByLabelText("Rename")).toBeNull();
    expect(screen.queryByRole("button", { name: "Start recording" })).toBeNull();
    expect(screen.queryByLabelText("Change icon")).toBeNull();
    expect(screen.getAllByLabelText("Actions")).toHaveLength(1);
    fireEvent.click(screen.getByLabelText("Actions"));
    await waitFor(() => expect(screen.getAllByRole("menuitem").map((m) => m.textContent)).toEqual(["View"]));
  });

  it("says so when removing a transcription from the project fails", async () => {
    renderAt("/projects/p1", { records: many(1), projects: [personal, research], tags: [], moveStatus: 500 });
    await waitFor(() => expect(screen.getAllByTestId("transcription-row")).toHaveLength(1));
    fireEvent.click(within(screen.getByTestId("transcription-row")).getByLabelText("Actions"));
    fireEvent.click(await screen.findByRole("menuitem", { name: "Remove from project" }));
    expect(await screen.findByText("Failed to remove the transcription from the project. Please try again.")).toBeTruthy();
    expect(sent("POST", "/api/v1/transcriptions/r1/move")).toEqual([{ project_id: "p-personal" }]);
  });

  it("removing a transcription from the project asks for the projects again, so their counts follow", async () => {
    renderAt("/projects/p1", { records: many(1), projects: [personal, research], tags: [] });
    await waitFor(() => expect(screen.getAllByTestId("transcription-row")).toHaveLength(1));
    const asked = () => shell.requests.filter((r) => r.method === "GET" && new URL(r.url).pathname === "/api/v1/projects/").length;
    await waitFor(() => expect(asked()).toBeGreaterThan(0));
    const before = asked();
    fireEvent.click(within(screen.getByTestId("transcription-row")).getByLabelText("Actions"));
    fireEvent.click(await screen.findByRole("menuitem", { name: "Remove from project" }));
    await waitFor(() => expect(sent("POST", "/api/v1/transcriptions/r1/move")).toHaveLength(1));
    await waitFor(() => expect(asked()).toBeGreaterThan(before));
  });

  it("refuses a name of only blanks in the settings dialog", async () => {
    renderAt("/projects/p1", { records: [], projects: [personal, research], tags: [] });
    await screen.findByText("No transcriptions yet");
    fireEvent.click(screen.getAllByLabelText("Actions")[0]);
    fireEvent.click(await screen.findByRole("menuitem", { name: "Settings" }));
    const name = await screen.findByLabelText(/Project name/);
    fireEvent.change(name, { target: { value: "   " } });
    expect(await screen.findByText("Project name is required")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Save" }).hasAttribute("disabled")).toBe(true);
    expect(sent("PUT", "/api/v1/projects/p1")).toEqual([]);
  });

  it("Manage access opened before the project's members are in waits for them, and a save keeps the members not touched", async () => {
    const member = (id: string) => ({ user_id: id, user_email: `${id}@example.com`, user_first_name: null, user_last_name: null, is_admin: false });
    const shared = project("p1", { name: "Research", members: [{ user_id: "u1" }, { user_id: "u2" }, { user_id: "u3" }] });
    renderAt("/projects/p1", { records: [], projects: [personal, shared], tags: [], organization: { is_personal: false, members: ["u1", "u2", "u3", "u4"].map(member) } });
    // The project's own answer (with its members) is held until the dialog is open.
    const served = shell.http!;
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    shell.http = async (request) => {
      if (request.method === "GET" && new URL(request.url).pathname === "/api/v1/projects/p1") await held;
      return served(request);
    };
    await screen.findByText("No transcriptions yet");
    fireEvent.click(screen.getAllByLabelText("Actions")[0]);
    fireEvent.click(await screen.findByRole("menuitem", { name: "Manage access" }));
    const box = (id: string) => screen.getByRole("checkbox", { name: new RegExp(`${id}@example.com`) }) as HTMLInputElement;
    await waitFor(() => expect(box("u4").disabled).toBe(true));
    expect(screen.getByRole("button", { name: "Save" }).hasAttribute("disabled")).toBe(true);

    release();
    await waitFor(() => expect([box("u1"), box("u2"), box("u3"), box("u4")].map((b) => b.checked)).toEqual([true, true, true, false]));
    expect(box("u4").disabled).toBe(false);
    fireEvent.click(box("u4"));
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText('Access for "Research" has been updated.')).toBeTruthy();
    expect(sent("PUT", "/api/v1/projects/p1")).toEqual([{ user_ids: ["u1", "u2", "u3", "u4"] }]);
  });

  it("shows Project not found for an unknown project, and the list still works", async () => {
    renderAt("/projects/gone", { records: [], projects: [personal], tags: [] });
    expect(await screen.findByText("Project not found")).toBeTruthy();
    expect(await screen.findByText("No transcriptions yet")).toBeTruthy();
  });

  it("starts a transcription saved into the project", async () => {
    const recording = recordingValue(false);
    const { router } = renderAt("/projects/p1", { records: [], projects: [personal, research], tags: [] }, { recording });
    fireEvent.click(await screen.findByRole("button", { name: "Start recording" }));
    fireEvent.click(await screen.findByRole("menuitem", { name: "Start transcription" }));
    await waitFor(() => expect(router.state.location.pathname).toBe("/transcribe"));
    expect(router.state.location.state).toEqual({ autoStart: true });
    expect(recording.setSelectedProjectId).toHaveBeenCalledWith("p1");
  });

  it("disables Start recording while a session runs", async () => {
    renderAt("/projects/p1", { records: [], projects: [personal, research], tags: [] }, { recording: recordingValue(true) });
    await waitFor(() => expect(screen.getByRole("button", { name: "Start recording" }).hasAttribute("disabled")).toBe(true));
  });
});
