import { fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../../platform/fakeBridge";
import { renderWithApp } from "../../../test/renderWithApp";
import { AnalysisMarkdown } from "./AnalysisMarkdown";

afterEach(() => removeFakeBridge());

const render = (text: string) => renderWithApp(<AnalysisMarkdown text={text} />).getByTestId("analysis-markdown");

describe("AnalysisMarkdown", () => {
  it.each([
    ["raw HTML is text", 'Hi <img src="https://tracker.example/x.png"> <b>bold</b>', { text: 'Hi <img src="https://tracker.example/x.png"> <b>bold</b>', imgs: 0, links: [] as string[] }],
    ["a javascript: link keeps only its text", "[click](javascript:alert(1))", { text: "click", imgs: 0, links: [] }],
    ["a data: link keeps only its text", "[x](data:text/html,hi)", { text: "x", imgs: 0, links: [] }],
    ["a remote image is a link, never loaded", "![chart](https://images.example/c.png)", { text: "chart", imgs: 0, links: ["https://images.example/c.png"] }],
    ["safe links survive", "[site](https://example.com) [mail](mailto:a@example.com) [here](/local)", { text: "site mail here", imgs: 0, links: ["https://example.com", "mailto:a@example.com", "/local"] }],
  ])("%s", (_name, text, expected) => {
    const root = render(text);
    expect(root.textContent?.trim()).toBe(expected.text);
    expect(root.querySelectorAll("img")).toHaveLength(expected.imgs);
    expect([...root.querySelectorAll("a")].map((a) => a.getAttribute("href"))).toEqual(expected.links);
    expect(document.head.querySelector('link[rel="preload"]')).toBeNull();
  });

  it("renders CommonMark without table or strike-through extensions", () => {
    const root = render("## Title\n\n- one\n- two\n\n| a | b |\n|---|---|\n\n~~gone~~");
    expect(root.querySelectorAll("li")).toHaveLength(2);
    expect(root.querySelector("table")).toBeNull();
    expect(root.querySelector("del")).toBeNull();
  });

  it("opens links in the system browser", () => {
    const bridge = installFakeBridge("settings").answer("plugin:opener|open_url", null);
    render("[site](https://example.com)");
    fireEvent.click(screen.getByText("site"));
    expect(bridge.callsOf("plugin:opener|open_url")).toEqual([{ url: "https://example.com" }]);
  });
});
