import { fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../platform/fakeBridge";
import { renderWithApp } from "../../test/renderWithApp";
import { TitleBar, type TitleBarProps } from "./TitleBar";
import { loadFullControls } from "./useFullControls";

// The application loads the full form's controls with the main layout's code.
beforeAll(loadFullControls);

let fake: FakeBridge;
beforeEach(() => {
  fake = installFakeBridge("settings");
  fake.answer("plugin:os|platform", "linux").answer("plugin:window|is_fullscreen", false);
  for (const cmd of ["hide", "minimize", "start_dragging", "toggle_maximize", "set_fullscreen"]) fake.answer(`plugin:window|${cmd}`, null);
});
afterEach(removeFakeBridge);

const present = (name: string) => screen.queryByRole("button", { name }) !== null;

describe("TitleBar", () => {
  it.each<[string, TitleBarProps, boolean, Record<string, boolean>]>([
    ["full, signed in", {}, true, { "Toggle sidebar": true, Account: true, "Sign In": false, Minimize: true, Close: true }],
    ["full, signed out", {}, false, { "Toggle sidebar": true, Account: false, "Sign In": true, Minimize: true }],
    ["hideControls", { hideControls: true }, true, { "Toggle sidebar": false, Account: false, "Sign In": false, Minimize: true, Close: true }],
    ["minimal", { minimal: true }, true, { "Toggle sidebar": false, Account: false, "Sign In": false, Minimize: true, Close: true }],
  ])("%s form", (_, props, signedIn, expected) => {
    renderWithApp(<TitleBar {...props} />, { state: { auth: { authStatus: signedIn ? "authenticated" : "unauthenticated" } } });
    expect(Object.fromEntries(Object.keys(expected).map((name) => [name, present(name)]))).toEqual(expected);
  });

  it("disabled greys out the sidebar toggle and the account menu", () => {
    renderWithApp(<TitleBar disabled />, { state: { auth: { authStatus: "authenticated" } } });
    expect(screen.getByRole("button", { name: "Toggle sidebar" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("button", { name: "Account" }).hasAttribute("disabled")).toBe(true);
  });

  it("drags from the bar, maximises on a double press, and leaves the buttons alone", async () => {
    renderWithApp(<TitleBar hideControls />);
    const bar = screen.getByTestId("title-bar");
    fireEvent.mouseDown(bar, { button: 0, detail: 1 });
    fireEvent.mouseDown(bar, { button: 0, detail: 2 });
    fireEvent.mouseDown(bar, { button: 2, detail: 1 });
    const close = screen.getByRole("button", { name: "Close" });
    fireEvent.mouseDown(close, { button: 0, detail: 2 });
    fireEvent.click(close);
    await waitFor(() => expect(fake.callsOf("plugin:window|hide")).toEqual([{ label: "settings" }]));
    expect(fake.calls.filter((c) => /start_dragging|toggle_maximize/.test(c.cmd)).map((c) => c.cmd)).toEqual([
      "plugin:window|start_dragging",
      "plugin:window|toggle_maximize",
    ]);
  });
});
