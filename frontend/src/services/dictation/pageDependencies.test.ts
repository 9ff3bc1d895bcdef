import { afterEach, describe, expect, it, vi } from "vitest";
import { removeFakeBridge } from "../../platform/fakeBridge";
import { appStore } from "../../state/store";
import { FakeShell, json } from "../../test/fakeShell";
import { pageDictationDependencies } from "./pageDependencies";

describe("the dictation's back-end calls", () => {
  afterEach(() => {
    removeFakeBridge();
    vi.restoreAllMocks();
  });

  it("leave no dictated text in the window's request cache", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    const shell = new FakeShell("overlay");
    shell.http = (request) => (request.url.includes("smart-format") ? json(200, { formatted_text: "Meet me at the harbour." }) : json(200, {}));
    const deps = pageDictationDependencies();

    await expect(deps.smartFormat({ organization_id: "o1", text: "meet me at the harbour", style_text_type: "plain", duration_ms: 1, languages: ["en"], platform: "linux" })).resolves.toBe("Meet me at the harbour.");
    await deps.logUsage({ organization_id: "o1", usage_type: "transcription", duration_ms: 1200, session_id: "desktop_app" });

    expect(shell.requests.map((r) => new URL(r.url).pathname)).toEqual(["/api/v1/llm/smart-format", "/api/v1/stt/log-usage"]);
    expect(JSON.stringify(appStore.getState())).not.toMatch(/harbour/i);
  });
});
