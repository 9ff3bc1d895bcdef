import { fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../platform/fakeBridge";
import { renderWithApp } from "../../test/renderWithApp";
import ForceUpdateScreen from "./ForceUpdateScreen";

afterEach(() => removeFakeBridge());

it("says when the check failed and offers to try again; a later check that finds nothing shows nothing", async () => {
  installFakeBridge();
  const runCheck = vi.fn().mockResolvedValueOnce("checkFailed").mockResolvedValueOnce("none");
  renderWithApp(<ForceUpdateScreen runCheck={runCheck} />);
  expect(screen.getByText("New version is here!")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Update" }));
  expect((await screen.findByRole("alert")).textContent).toContain("Couldn't check for updates.");
  fireEvent.click(screen.getByRole("button", { name: "Try again" }));
  await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
  expect(runCheck).toHaveBeenCalledTimes(2);
  expect(screen.getByRole("button", { name: "Update" })).toBeTruthy();
});
