import { expect, it, vi } from "vitest";
import type { FinishArgs } from "./DictationController";
import { NO_ORGANIZATION_MESSAGE, RESTYLE_FAILED_MESSAGE, restyleDictation, type RestyleDependencies } from "./restyleDictation";

function deps(overrides: Partial<RestyleDependencies> = {}) {
  const finishes: FinishArgs[] = [];
  const d: RestyleDependencies = {
    selectedOrganizationId: async () => "o1",
    getTextStyle: async (id) => ({ id, name: "Mine", prompt: "Be brief.", color: "#abcdef" }),
    smartFormat: async (r) => `[${r.style_text_type}${r.custom_prompt ? `: ${r.custom_prompt}` : ""}] ${r.text}`,
    platformName: async () => "linux",
    finishTranscription: async (a) => void finishes.push(a),
    track: vi.fn(),
    notifyError: vi.fn(),
    ...overrides,
  };
  return { d, finishes };
}
const input = { text: "hello there", styleId: "formal", durationMs: 1200, languages: ["en", "de"], targetApp: "Editor" };

it("stores a restyled record without inserting it", async () => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  const { d, finishes } = deps();
  expect(await restyleDictation(d, input)).toBe(true);
  expect(finishes).toEqual([
    { text: "[formal] hello there", original_text: "hello there", text_style: "formal", color: "", duration_ms: 1200, restyled: true, organization_id: "o1", restore_clipboard: false, text_insertion_method: "clipboard", languages: "en,de", target_app: "Editor", translated: false },
  ]);
  expect(await restyleDictation(d, { ...input, styleId: "c1" })).toBe(true);
  expect(finishes[1]).toMatchObject({ text: "[plain: Be brief.] hello there", text_style: "c1", color: "#abcdef" });
});

it.each([
  { name: "no organization", overrides: { selectedOrganizationId: async () => null }, message: NO_ORGANIZATION_MESSAGE },
  { name: "formatting fails", overrides: { smartFormat: () => Promise.reject({ status: 500 }) }, message: RESTYLE_FAILED_MESSAGE },
  { name: "style deleted", overrides: { getTextStyle: () => Promise.reject("Style not found") }, message: RESTYLE_FAILED_MESSAGE },
])("saves and inserts nothing when $name", async ({ overrides, message }) => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  const { d, finishes } = deps(overrides);
  expect(await restyleDictation(d, { ...input, styleId: "c1" })).toBe(false);
  expect(finishes).toEqual([]);
  expect(d.notifyError).toHaveBeenCalledWith(message);
});
