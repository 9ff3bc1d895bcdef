// One live copy of an organization's desktop settings per page, shared by every component that
// shows or changes them: read once when the first user subscribes, kept current from the store
// file's change events (another window, another section, the cloud copy), written through the
// same file so a save shows everywhere at once.
import type { UnlistenFn } from "../../platform/bridge";
import type { Store } from "../../platform/store";
import { appLogger } from "../../utils/appLogger";
import {
  DESKTOP_APP_SETTINGS_KEYS,
  defaultDesktopAppSettings,
  readDesktopAppSettings,
  settingOrDefault,
  writeDesktopAppSettings,
  type DesktopAppSettings,
} from "./desktopAppSettings";
import { getOrganizationStoreOf } from "./stores";

/** "loading" until the file was read; "unavailable" when it cannot be (the defaults are shown). */
export type DesktopSettingsStatus = "loading" | "ready" | "unavailable";

export interface DesktopSettingsSnapshot {
  organizationId: string | null;
  status: DesktopSettingsStatus;
  settings: DesktopAppSettings;
}

const SETTINGS_KEYS = new Set<string>(DESKTOP_APP_SETTINGS_KEYS);

export class DesktopSettingsSource {
  readonly organizationId: string;
  #snapshot: DesktopSettingsSnapshot;
  #listeners = new Set<() => void>();
  #store: Store | null = null;
  #unlisten: UnlistenFn | null = null;
  // Bumped at every start and stop so a late answer of an earlier run is dropped.
  #run = 0;

  constructor(organizationId: string) {
    this.organizationId = organizationId;
    this.#snapshot = { organizationId, status: "loading", settings: defaultDesktopAppSettings() };
  }

  getSnapshot = (): DesktopSettingsSnapshot => this.#snapshot;

  subscribe = (listener: () => void): (() => void) => {
    this.#listeners.add(listener);
    if (this.#listeners.size === 1) void this.#start();
    return () => {
      this.#listeners.delete(listener);
      if (this.#listeners.size === 0) this.#stop();
    };
  };

  #set(next: Partial<DesktopSettingsSnapshot>) {
    this.#snapshot = { ...this.#snapshot, ...next };
    for (const listener of [...this.#listeners]) listener();
  }

  #apply(changes: Partial<DesktopAppSettings>) {
    this.#set({ settings: { ...this.#snapshot.settings, ...changes } });
  }

  async #start() {
    const run = ++this.#run;
    try {
      const store = await getOrganizationStoreOf(this.organizationId);
      if (run !== this.#run) return;
      if (!store) {
        this.#set({ status: "unavailable" });
        return;
      }
      this.#store = store;
      // Listening first, and changes seen while the keys are read one by one win over what was
      // read: a change made meanwhile is never lost.
      const pending: Partial<Record<keyof DesktopAppSettings, unknown>> = {};
      const unlisten = await store.onChange((key, value) => {
        if (!SETTINGS_KEYS.has(key)) return;
        const typed = key as keyof DesktopAppSettings;
        if (this.#snapshot.status === "loading") pending[typed] = settingOrDefault(typed, value);
        else this.#apply({ [typed]: settingOrDefault(typed, value) });
      });
      if (run !== this.#run) {
        unlisten();
        return;
      }
      this.#unlisten = unlisten;
      const settings = await readDesktopAppSettings(store);
      if (run !== this.#run) return;
      this.#set({ status: "ready", settings: { ...settings, ...(pending as Partial<DesktopAppSettings>) } });
    } catch (error) {
      if (run !== this.#run) return;
      appLogger.error("Failed to load settings", error);
      this.#set({ status: "unavailable" });
    }
  }

  #stop() {
    this.#run++;
    this.#unlisten?.();
    this.#unlisten = null;
    // The next subscriber reads the file again.
    this.#snapshot = { organizationId: this.organizationId, status: "loading", settings: defaultDesktopAppSettings() };
  }

  /**
   * Writes values built from this organization's current ones: the shown values when they are
   * read, otherwise (nobody shows this organization any more, or it is still loading) the file's
   * own. A save typed for an organization that was switched away from keeps that organization's
   * other values instead of the defaults shown while loading.
   */
  async saveFrom(build: (current: DesktopAppSettings) => Partial<DesktopAppSettings>, push = true): Promise<boolean> {
    let current = this.#snapshot.settings;
    if (this.#snapshot.status !== "ready") {
      try {
        const store = this.#store ?? (await getOrganizationStoreOf(this.organizationId));
        if (!store) throw new Error("no settings file for this organization");
        current = await readDesktopAppSettings(store);
      } catch (error) {
        appLogger.error("Failed to read settings before saving", error);
        return false;
      }
    }
    return this.save(build(current), push);
  }

  /**
   * Shows the new values at once and writes them to this organization's file. On failure the
   * shown values return to what the file holds and the answer is false (logged, not notified:
   * the caller says what failed).
   */
  async save(partial: Partial<DesktopAppSettings>, push = true): Promise<boolean> {
    const before = this.#snapshot.settings;
    const defined = Object.fromEntries(Object.entries(partial).filter(([key, value]) => SETTINGS_KEYS.has(key) && value !== undefined)) as Partial<DesktopAppSettings>;
    this.#apply(defined);
    let store = this.#store;
    try {
      store ??= await getOrganizationStoreOf(this.organizationId);
      if (!store) throw new Error("no settings file for this organization");
      await writeDesktopAppSettings(store, defined, push);
      return true;
    } catch (error) {
      appLogger.error("Failed to save settings", error);
      let restored: DesktopAppSettings = before;
      if (store) {
        try {
          restored = await readDesktopAppSettings(store);
        } catch {
          // The values shown before the save are the best guess of what the file holds.
        }
      }
      const back = Object.fromEntries(Object.keys(defined).map((key) => [key, restored[key as keyof DesktopAppSettings]])) as Partial<DesktopAppSettings>;
      this.#apply(back);
      return false;
    }
  }
}

const sources = new Map<string, DesktopSettingsSource>();

/** The page's one source for this organization. */
export function desktopSettingsSource(organizationId: string): DesktopSettingsSource {
  let source = sources.get(organizationId);
  if (!source) {
    source = new DesktopSettingsSource(organizationId);
    sources.set(organizationId, source);
  }
  return source;
}
