import { fireEvent, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../platform/fakeBridge";
import { renderWithApp } from "../test/renderWithApp";
import { reportRenderError } from "../services/telemetry/errorReportsLoader";
import { AppErrorBoundary } from "./AppErrorBoundary";

vi.mock("../services/telemetry/errorReportsLoader", () => ({ reportRenderError: vi.fn() }));

afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

let failing = true;
function SignInScreen() {
  const [n] = useState(0);
  if (failing) throw new Error("sign-in exploded");
  return <p>signed-in screen {n}</p>;
}

it("shows the crash screen for a rendering failure, reveals the details and renders again on Try Again", async () => {
  installFakeBridge().answer("plugin:os|platform", "linux").answer("plugin:window|is_fullscreen", false);
  vi.spyOn(console, "error").mockImplementation(() => {});
  failing = true;
  renderWithApp(
    <AppErrorBoundary>
      <SignInScreen />
    </AppErrorBoundary>,
  );
  expect(await screen.findByText("Something went wrong")).toBeTruthy();
  const [reported, componentStack] = vi.mocked(reportRenderError).mock.calls[0];
  expect((reported as Error).message).toBe("sign-in exploded");
  expect(componentStack).toContain("SignInScreen");
  expect(screen.getByRole("button", { name: /Reload App/ })).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: /Show error details/ }));
  expect(screen.getByText(/sign-in exploded/)).toBeTruthy();
  expect(screen.getByRole("button", { name: /Hide error details/ })).toBeTruthy();

  failing = false;
  fireEvent.click(screen.getByRole("button", { name: "Try Again" }));
  expect(screen.getByText("signed-in screen 0")).toBeTruthy();
});
