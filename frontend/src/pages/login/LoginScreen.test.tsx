import { act, fireEvent, screen } from "@testing-library/react";
import i18next from "i18next";
import { initReactI18next } from "react-i18next";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import translation from "../../../public/locales/en/translation.json";
import { FakeShell } from "../../test/fakeShell";
import { renderWithApp } from "../../test/renderWithApp";
import LoginScreen from "./LoginScreen";

beforeAll(() => i18next.use(initReactI18next).init({ lng: "en", resources: { en: { translation } } }));

let shell: FakeShell;
beforeEach(() => {
  shell = new FakeShell();
  shell.bridge.answer("plugin:window|is_fullscreen", false);
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const signInButton = () => screen.getByRole("button", { name: /Sign in with Quorel account|Signing in/ });

describe("signing in", () => {
  it("shows the signing-in state until an auth-error arrives, then its description", async () => {
    const startOAuthLogin = vi.fn(async () => {});
    renderWithApp(<LoginScreen />, { services: { startOAuthLogin } });
    fireEvent.click(signInButton());
    expect(await screen.findByText("Signing in...")).toBeTruthy();
    expect((signInButton() as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByRole("button", { name: "Retry" })).toBeTruthy();
    expect(startOAuthLogin).toHaveBeenCalledTimes(1);

    act(() => shell.bridge.fire("auth-error", { error: "exchange_failed", errorDescription: "Token exchange failed: 400 Bad Request" }));
    expect(await screen.findByText("Authentication Error")).toBeTruthy();
    expect(screen.getByText("Token exchange failed: 400 Bad Request")).toBeTruthy();
    expect((signInButton() as HTMLButtonElement).disabled).toBe(false);

    act(() => shell.bridge.fire("auth-error", { error: "access_denied" }));
    expect(await screen.findByText("access_denied")).toBeTruthy();
  });

  it("Retry ends the signing-in state without opening the browser again", async () => {
    const startOAuthLogin = vi.fn(async () => {});
    renderWithApp(<LoginScreen />, { services: { startOAuthLogin } });
    fireEvent.click(signInButton());
    fireEvent.click(await screen.findByRole("button", { name: "Retry" }));
    expect(screen.getByText("Sign in with Quorel account")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Retry" })).toBeNull();
    expect(startOAuthLogin).toHaveBeenCalledTimes(1);
  });

  it("a browser that cannot be opened ends the signing-in state without a message", async () => {
    renderWithApp(<LoginScreen />, { services: { startOAuthLogin: () => Promise.reject(new Error("not allowed to open url")) } });
    fireEvent.click(signInButton());
    expect(await screen.findByText("Sign in with Quorel account")).toBeTruthy();
    expect(screen.queryByText("Authentication Error")).toBeNull();
    expect(screen.queryByRole("button", { name: "Retry" })).toBeNull();
  });

  it("opens the terms and privacy pages in the browser", () => {
    renderWithApp(<LoginScreen />);
    fireEvent.click(screen.getByRole("button", { name: "Terms and Conditions" }));
    fireEvent.click(screen.getByRole("button", { name: "Privacy Policy" }));
    expect(shell.opened).toEqual(["http://127.0.0.1:47801/terms", "http://127.0.0.1:47801/privacy"]);
  });
});

it("moves the slides on every 5 s while the pointer is outside them, and a dot picks one", () => {
  vi.useFakeTimers();
  renderWithApp(<LoginScreen />);
  const slide = () => screen.getAllByTestId("login-slide").find((s) => !s.hidden)?.getAttribute("aria-label");
  expect(slide()).toBe("Talvera");
  act(() => vi.advanceTimersByTime(5000));
  expect(slide()).toBe("Translator");

  fireEvent.mouseEnter(screen.getByTestId("split-right"));
  act(() => vi.advanceTimersByTime(20000));
  expect(slide()).toBe("Translator");
  fireEvent.mouseLeave(screen.getByTestId("split-right"));
  act(() => vi.advanceTimersByTime(4999));
  expect(slide()).toBe("Translator");
  act(() => vi.advanceTimersByTime(1));
  expect(slide()).toBe("Voice Typing");
  act(() => vi.advanceTimersByTime(5000));
  expect(slide()).toBe("Talvera");

  fireEvent.click(screen.getByRole("button", { name: "Show Voice Typing" }));
  expect(slide()).toBe("Voice Typing");
  // The timer starts again at the change.
  act(() => vi.advanceTimersByTime(4999));
  expect(slide()).toBe("Voice Typing");
});

it("moves no slide while the window is hidden, and changes slide in one update", () => {
  vi.useFakeTimers();
  const frames = vi.spyOn(window, "requestAnimationFrame");
  let state: DocumentVisibilityState = "visible";
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => state);
  const setVisibility = (next: DocumentVisibilityState) => {
    state = next;
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
  };
  renderWithApp(<LoginScreen />);
  const slide = () => screen.getAllByTestId("login-slide").find((s) => !s.hidden)?.getAttribute("aria-label");

  setVisibility("hidden");
  act(() => vi.advanceTimersByTime(60000));
  expect(slide()).toBe("Talvera");
  setVisibility("visible");
  act(() => vi.advanceTimersByTime(5000));
  expect(slide()).toBe("Translator");
  // No frame loop and no transition: the new slide, its picture and its dot appear at once.
  expect(frames).not.toHaveBeenCalled();
  const current = screen.getByRole("button", { name: "Show Translator" }).querySelector<HTMLElement>("[data-testid=login-dot]")!;
  expect(current.hasAttribute("data-current")).toBe(true);
  expect(current.style.transition).toBe("");
  const shown = [...screen.getByTestId("split-right").querySelectorAll("img")].filter((img) => !img.hidden);
  expect(shown).toHaveLength(1);
  expect(shown[0].getAttribute("src")).toContain("translator");
});
