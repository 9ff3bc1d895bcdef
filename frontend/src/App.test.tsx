import { render, screen } from "@testing-library/react";
import { expect, it } from "vitest";
import { App } from "./App";

it("renders the root", () => {
  render(<App />);
  expect(screen.getByTestId("app-ready").textContent).toBe("Quorel");
});
