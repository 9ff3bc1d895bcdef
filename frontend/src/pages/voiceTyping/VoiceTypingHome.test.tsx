import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../platform/fakeBridge";
import { setSelectedOrganizationId, setUserInfo } from "../../state/userStore";
import { fakeNativeState, type NativeState } from "../../test/fakeNativeState";
import { membership, renderWithApp, userInfo } from "../../test/renderWithApp";
import type { LocalDictationRecord } from "./historyGrouping";
import VoiceTypingHome from "./VoiceTypingHome";

let bridge: FakeBridge;
let native: NativeState;

function rec(timestamp: string, extra: Partial<LocalDictationRecord> = {}): LocalDictationRecord {
  return { timestamp, text: `said at ${timestamp}`, originalText: "", textStyle: "plain", color: "", durationMs: 900, languages: "en", targetApp: "Editor", restyled: false, translated: false, ...extra };
}

function setup(options: { organizationId?: string | null; onboarded?: boolean; settings?: Record<string, unknown>; viewer?: boolean } = {}) {
  const organizationId = options.organizationId === undefined ? "o1" : options.organizationId;
  bridge = installFakeBridge();
  native = fakeNativeState(bridge, { organizationId: organizationId ?? undefined, settings: { languageHints: ["en"], ...options.settings }, user: { voiceTypingOnboarded: options.onboarded ?? true } });
  return () => {
    const view = renderWithApp(
      <MemoryRouter>
        <VoiceTypingHome />
      </MemoryRouter>,
    );
    view.store.dispatch(setUserInfo(userInfo([membership("o1", { is_creator: !options.viewer }), membership("o2")])));
    if (organizationId) view.store.dispatch(setSelectedOrganizationId(organizationId));
    return view;
  };
}

const rows = () => screen.queryAllByTestId("dictation-row");
// A page of rows goes in a few rows a frame: a whole page takes some frames, slow ones in jsdom.
const pageOfRows = (count: number) => waitFor(() => expect(rows()).toHaveLength(count), { timeout: 10000 });

describe("VoiceTypingHome", () => {
  beforeEach(() => vi.spyOn(console, "debug").mockImplementation(() => {}));
  afterEach(() => {
    removeFakeBridge();
    vi.restoreAllMocks();
  });

  it("says so when the history is empty, without a pager", async () => {
    setup()();
    expect(await screen.findByText("When you make dictations they will appear here.")).toBeTruthy();
    expect(screen.queryByRole("navigation")).toBeNull();
  });

  it("asks for an organization without calling the history command", async () => {
    setup({ organizationId: null })();
    expect(await screen.findByText("No organization is selected. You need to select an organization for the dictations to load.")).toBeTruthy();
    expect(screen.queryByTestId("history-loading")).toBeNull();
    expect(bridge.callsOf("get_transcriptions")).toEqual([]);
  });

  it("pages 51 records: the 50 newest first, the oldest on page 2; 50 records need no pager", async () => {
    const render = setup();
    const records = Array.from({ length: 51 }, (_, i) => rec(`2025-03-05 10:${String(Math.floor(i / 60)).padStart(2, "0")}:${String(i % 60).padStart(2, "0")} UTC`));
    native.histories.set("o1", records);
    render();
    await pageOfRows(50);
    expect(rows()[0].textContent).toContain("said at 2025-03-05 10:00:50 UTC");
    fireEvent.click(screen.getByRole("button", { name: "2" }));
    await waitFor(() => expect(rows()).toHaveLength(1));
    expect(rows()[0].textContent).toContain("said at 2025-03-05 10:00:00 UTC");

    // Deleting the only record of the last page goes back to the page that still exists.
    native.histories.set("o1", records.slice(1));
    await act(async () => bridge.fire("transcriptions_updated", "o1"));
    await pageOfRows(50);
    expect(screen.queryByRole("button", { name: "2" })).toBeNull();
  });

  it("keeps the languages banner at its full height above a long history", async () => {
    const render = setup({ settings: { languageHints: [] } });
    native.histories.set("o1", Array.from({ length: 50 }, (_, i) => rec(`2025-03-05 10:00:${String(i).padStart(2, "0")} UTC`)));
    render();
    await pageOfRows(50);
    const banner = await screen.findByText(/^No languages selected/);
    // The page is a fixed-height flex column that scrolls: whatever holds the banner there must
    // not shrink, or a long history squeezes the banner's text out of sight.
    let holder: HTMLElement = banner;
    while (holder.parentElement && holder.parentElement.style.overflowY !== "auto") holder = holder.parentElement;
    expect(holder.parentElement).not.toBeNull();
    expect(getComputedStyle(holder).flexShrink).toBe("0");
  });

  it("holds the list's height while a page's rows go in and lets go once they are all in, also after a page change", async () => {
    const render = setup();
    native.histories.set("o1", Array.from({ length: 100 }, (_, i) => rec(`2025-03-05 10:${String(Math.floor(i / 60)).padStart(2, "0")}:${String(i % 60).padStart(2, "0")} UTC`)));
    // Whether a height was ever held, whatever the polling below sees.
    let held = 0;
    const watch = new MutationObserver((changes) => (held += changes.filter((c) => (c.target as HTMLElement).dataset.heldFor !== undefined).length));
    watch.observe(document.body, { subtree: true, attributes: true, attributeFilter: ["data-held-for"] });
    render();
    const settled = async () => {
      await pageOfRows(50);
      await waitFor(() => expect(document.querySelector("[data-held-for]")).toBeNull());
      // Nothing between the last row and the page's scrolling box is clipped or sized: every row shows.
      for (let el = rows()[49].parentElement; el && el.style.overflowY !== "auto"; el = el.parentElement) expect([el.style.height, el.style.overflow]).toEqual(["", ""]);
    };
    await settled();
    expect(held).toBeGreaterThan(0);
    held = 0;
    fireEvent.click(screen.getByRole("button", { name: "2" }));
    await settled();
    expect(held).toBeGreaterThan(0);
    watch.disconnect();
  });

  it("shows a kept history at a later visit without asking for it again", async () => {
    const render = setup();
    native.histories.set("o1", [rec("2025-03-05 10:00:00 UTC"), rec("2025-03-05 11:00:00 UTC")]);
    const first = render();
    await waitFor(() => expect(rows()).toHaveLength(2));
    first.unmount();
    renderWithApp(
      <MemoryRouter>
        <VoiceTypingHome />
      </MemoryRouter>,
      { store: first.store },
    );
    // The page waits for the onboarding flags; the kept history is not asked for again.
    await waitFor(() => expect(rows()).toHaveLength(2));
    expect(rows()[0].textContent).toContain("said at 2025-03-05 11:00:00 UTC");
    expect(bridge.callsOf("get_transcriptions")).toHaveLength(1);
  });

  it("copies a dictation's text with a click and says so", async () => {
    const render = setup();
    native.histories.set("o1", [rec("2025-03-05 10:00:00 UTC", { text: "words to copy" })]);
    bridge.answer("plugin:clipboard-manager|write_text", null);
    render();
    fireEvent.click(await screen.findByText("words to copy"));
    expect(await screen.findByText("Copied")).toBeTruthy();
    expect(bridge.callsOf("plugin:clipboard-manager|write_text")).toEqual([{ text: "words to copy" }]);
  });

  it("deletes a record after confirmation and drops it at once; a failed delete keeps it", async () => {
    const render = setup();
    native.histories.set("o1", [rec("2025-03-05 10:00:00 UTC"), rec("2025-03-05 11:00:00 UTC")]);
    render();
    await waitFor(() => expect(rows()).toHaveLength(2));

    bridge.reject("delete_transcription", "Failed to delete transcription: disk full");
    vi.spyOn(console, "error").mockImplementation(() => {});
    fireEvent.click(within(rows()[0]).getByLabelText("Actions"));
    fireEvent.click(await screen.findByText("Delete dictation"));
    // Floating menus have no layout in jsdom and count as hidden: query them with hidden.
    fireEvent.click(await screen.findByRole("button", { name: "Confirm", hidden: true }));
    await waitFor(() => expect(bridge.callsOf("delete_transcription")).toHaveLength(1));
    expect(rows()).toHaveLength(2);
    expect(screen.getByText("Are you sure you want to delete this dictation?")).toBeTruthy();

    bridge.answer("delete_transcription", null);
    fireEvent.click(screen.getByRole("button", { name: "Confirm", hidden: true }));
    await waitFor(() => expect(rows()).toHaveLength(1));
    expect(bridge.callsOf("delete_transcription").at(-1)).toEqual({ timestamp: "2025-03-05 11:00:00 UTC", organizationId: "o1" });
  });

  it("shows style badges: none without, built-ins in their colour, deleted custom styles as Custom, and the expandable original", async () => {
    const render = setup();
    native.histories.set("o1", [
      rec("2025-03-05 10:00:01 UTC", { textStyle: "none", text: "plain words" }),
      rec("2025-03-05 10:00:02 UTC", { textStyle: "formal", text: "formal words", originalText: "formal original" }),
      rec("2025-03-05 10:00:03 UTC", { textStyle: "deleted-id", color: "#ff0000", text: "custom words", restyled: true }),
      rec("2025-03-05 10:00:04 UTC", { textStyle: "", text: "translated words", originalText: "palabras", translated: true }),
    ]);
    render();
    await waitFor(() => expect(rows()).toHaveLength(4));
    const [translated, custom, formal, none] = rows();
    expect(within(none).queryByText("Default")).toBeNull();
    expect(within(formal).getByText("Formal")).toBeTruthy();
    expect(within(custom).getByText("Custom")).toBeTruthy();
    expect(within(custom).getByText("Restyled")).toBeTruthy();
    expect(within(translated).getByText("Translated")).toBeTruthy();
    fireEvent.click(within(translated).getByRole("button", { name: /translated words/ }));
    expect(await within(translated).findByText("Untranslated:")).toBeTruthy();
    fireEvent.click(within(formal).getByRole("button", { name: /formal words/ }));
    expect(await within(formal).findByText("Original text:")).toBeTruthy();
    expect(within(formal).getByText("formal original")).toBeTruthy();
    expect(within(none).queryByRole("button", { name: /plain words/ })).toBeNull();
  });

  it("ignores a history answer that arrives after the organization changed", async () => {
    const render = setup();
    let answerOld!: (records: LocalDictationRecord[]) => void;
    bridge.answer("get_transcriptions", (p) => ((p as { organizationId: string }).organizationId === "o1" ? new Promise((r) => (answerOld = r)) : [rec("2025-03-05 12:00:00 UTC", { text: "from o2" })]));
    const view = render();
    await waitFor(() => expect(bridge.callsOf("get_transcriptions")).toHaveLength(1));
    act(() => view.store.dispatch(setSelectedOrganizationId("o2")));
    await waitFor(() => expect(rows()).toHaveLength(1));
    await act(async () => answerOld([rec("2025-03-05 09:00:00 UTC", { text: "from o1" })]));
    expect(rows()).toHaveLength(1);
    expect(rows()[0].textContent).toContain("from o2");
  });

  it("reads 'Using No styling.' for the style none", async () => {
    setup({ settings: { textStyle: "none" } })();
    await waitFor(() => expect(screen.getByText("Using").parentElement?.textContent).toBe("UsingNo styling."));
  });

  it("tells a viewer voice typing is not available", async () => {
    setup({ viewer: true })();
    expect(await screen.findByText("Voice Typing is not available")).toBeTruthy();
  });

  it("introduces voice typing until its onboarding is done; Start begins it", async () => {
    const view = setup({ onboarded: false })();
    fireEvent.click(await screen.findByRole("button", { name: "Start" }));
    expect(view.store.getState().user.isVoiceTypingOnboarding).toBe(true);
    await waitFor(() => expect(native.files.get("u1-settings.json")?.get("isVoiceTypingOnboarding")).toBe(true));
  });
});
