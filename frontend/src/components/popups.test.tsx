import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { renderWithApp } from "../test/renderWithApp";
import { notifyDefaultMicChanged, notifyNewMic } from "./notifications";
import { showPrompt } from "./prompt";
import { PromptHost } from "./PromptHost";

describe("notifications", () => {
  it("shows a notification once while one with its id is shown", async () => {
    renderWithApp(null);
    act(() => {
      notifyNewMic("USB Mic", () => {});
      notifyNewMic("USB Mic", () => {});
      notifyDefaultMicChanged("Headset");
      notifyDefaultMicChanged("Headset");
    });
    await waitFor(() => expect(screen.getAllByText("New mic detected")).toHaveLength(1));
    expect(screen.getAllByText("Default mic changed")).toHaveLength(1);
  });
});

describe("PromptHost", () => {
  it("replaces the shown prompt with a later one and confirms only the later one", async () => {
    const first = vi.fn();
    const second = vi.fn();
    renderWithApp(<PromptHost />);
    act(() => {
      showPrompt("Relaunch Required", "first message", { onConfirm: first });
      showPrompt("Second", "second message", { onConfirm: second, confirmText: "Relaunch" });
    });
    expect(await screen.findByText("second message")).toBeTruthy();
    expect(screen.queryByText("first message")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Relaunch" }));
    expect(second).toHaveBeenCalledTimes(1);
    expect(first).not.toHaveBeenCalled();
  });
});
