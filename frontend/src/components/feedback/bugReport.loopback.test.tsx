// The bug-report form against the error-report stand-in over loopback: a report arrives as user
// feedback; a refused one is said so on screen and the form stays open with what was typed.
import { fireEvent, screen, waitFor } from "@testing-library/react";
import { afterAll, beforeEach, expect, it, vi } from "vitest";
import type { startErrorReports } from "../../../../tests/fakes/errorReports/server.mjs";
import { FakeShell, forwardToNetwork } from "../../test/fakeShell";
import { membership, renderWithApp, userInfo } from "../../test/renderWithApp";
import { BugReportDialog } from "./BugReportDialog";

const service = vi.hoisted(() => ({ current: undefined as Awaited<ReturnType<typeof startErrorReports>> | undefined }));

vi.mock("../../config/settings", async (original) => {
  const { startErrorReports } = await import("../../../../tests/fakes/errorReports/server.mjs");
  service.current = await startErrorReports({ port: 0 });
  const { settings } = await original<typeof import("../../config/settings")>();
  return { settings: { ...settings, errorReportDsn: service.current.dsn } };
});

afterAll(() => service.current?.close());

beforeEach(() => {
  const shell = new FakeShell();
  shell.http = forwardToNetwork();
  shell.bridge.answer("plugin:sentry|envelope", null).answer("plugin:sentry|breadcrumb", null);
  for (const level of ["debug", "info", "warn", "error", "log"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

function renderForm() {
  const onClose = vi.fn();
  renderWithApp(<BugReportDialog opened onClose={onClose} />, {
    state: { user: { info: userInfo([membership("o1")]), selectedOrganizationId: "o1", isOnboarding: false, isTalveraOnboarding: false, isTranslatorOnboarding: false, isVoiceTypingOnboarding: false } },
  });
  return onClose;
}

it("a refused report is shown, the form stays open with the text; sent again it arrives and closes", async () => {
  const reports = service.current!;
  reports.fail(503);
  const onClose = renderForm();
  const message = (await screen.findByLabelText("Message")) as HTMLTextAreaElement;
  fireEvent.change(message, { target: { value: "The microphone list is empty." } });
  fireEvent.click(screen.getByRole("button", { name: "Report" }));
  expect(await screen.findByText("Could not send the bug report. Please check your connection and try again.")).toBeTruthy();
  expect(onClose).not.toHaveBeenCalled();
  expect(message.value).toBe("The microphone list is empty.");
  expect(reports.feedback()).toEqual([]);

  reports.fail(null);
  fireEvent.click(screen.getByRole("button", { name: "Report" }));
  expect(await screen.findByText("Bug report submitted.")).toBeTruthy();
  await waitFor(() => expect(onClose).toHaveBeenCalled());
  expect(reports.feedback().map((f) => (f as { contexts: { feedback: unknown } }).contexts.feedback)).toEqual([
    expect.objectContaining({ name: "Ana Lima", contact_email: "ana@example.com", message: "The microphone list is empty." }),
  ]);
});
