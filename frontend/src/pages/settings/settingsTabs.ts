// The settings page's tabs, which of them a viewer may open, and the tab a navigation asks for.

export const SETTINGS_TABS = [
  { value: "system", label: "System", viewer: true },
  { value: "voice-typing", label: "Voice Typing", viewer: false },
  { value: "recording", label: "Recording", viewer: false },
  { value: "languages", label: "Languages", viewer: false },
  { value: "dictionary", label: "Dictionary", viewer: false },
  { value: "notifications", label: "Notifications", viewer: true },
] as const;

export type SettingsTab = (typeof SETTINGS_TABS)[number]["value"];

const isTab = (value: unknown): value is SettingsTab => SETTINGS_TABS.some((t) => t.value === value);

/** Whether a viewer (neither creator nor personal member) may open the tab. */
export const isTabEnabled = (tab: SettingsTab, isViewer: boolean) => !isViewer || SETTINGS_TABS.find((t) => t.value === tab)!.viewer;

/** The tab of the navigation state {tab}, else "system"; a tab the user may not open gives "system". */
export function initialSettingsTab(state: unknown, isViewer: boolean): SettingsTab {
  const asked = state && typeof state === "object" ? (state as { tab?: unknown }).tab : undefined;
  return isTab(asked) && isTabEnabled(asked, isViewer) ? asked : "system";
}

/** A choice in the tab list: an empty or unknown choice selects "system". */
export const chosenSettingsTab = (value: string | null): SettingsTab => (isTab(value) ? value : "system");
