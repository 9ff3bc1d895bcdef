// Native state behind a FakeBridge for page tests: the secure store, the store facility's files,
// the text styles and the dictation history, answered like the shell and the native side do.
import type { FakeBridge } from "../platform/fakeBridge";

export interface NativeState {
  secure: Map<string, string>;
  /** Store files by path: key → value, in insertion order. */
  files: Map<string, Map<string, unknown>>;
  styles: Array<{ id: string; name: string; prompt: string; color: string }>;
  /** Dictation histories by organization id. */
  histories: Map<string, unknown[]>;
}

// Like the shell, one rid per path for the life of the page: settings modules keep handles
// across tests.
const ridOfPath = new Map<string, number>();
const pathOfRid = new Map<number, string>();
function ridOf(path: string): number {
  let rid = ridOfPath.get(path);
  if (rid === undefined) {
    rid = ridOfPath.size + 1;
    ridOfPath.set(path, rid);
    pathOfRid.set(rid, path);
  }
  return rid;
}

export function fakeNativeState(bridge: FakeBridge, initial: { organizationId?: string; userId?: string; settings?: Record<string, unknown>; user?: Record<string, unknown> } = {}): NativeState {
  const state: NativeState = { secure: new Map(), files: new Map(), styles: [], histories: new Map() };
  if (initial.organizationId) {
    state.secure.set("selected_organization_id", initial.organizationId);
    state.files.set(`${initial.organizationId}-settings.json`, new Map(Object.entries(initial.settings ?? {})));
  }
  state.secure.set("user_id", initial.userId ?? "u1");
  state.files.set(`${initial.userId ?? "u1"}-settings.json`, new Map(Object.entries(initial.user ?? {})));

  const file = (rid: unknown) => {
    const path = pathOfRid.get(rid as number);
    if (!path) throw "unknown rid";
    if (!state.files.has(path)) state.files.set(path, new Map());
    return state.files.get(path)!;
  };
  bridge
    .answer("secure_store_get", (p) => state.secure.get((p as { key: string }).key) ?? null)
    .answer("secure_store_set", (p) => {
      const { key, value } = p as { key: string; value: string };
      state.secure.set(key, value);
      return null;
    })
    .answer("secure_store_delete", (p) => {
      state.secure.delete((p as { key: string }).key);
      return null;
    })
    .answer("plugin:store|load", (p) => ridOf((p as { path: string }).path))
    .answer("plugin:store|get", (p) => {
      const { rid, key } = p as { rid: number; key: string };
      const f = file(rid);
      return [f.has(key) ? f.get(key) : null, f.has(key)];
    })
    .answer("plugin:store|set", (p) => {
      const { rid, key, value } = p as { rid: number; key: string; value: unknown };
      file(rid).set(key, value);
      // Like the shell, every change reaches the page as "store://change".
      queueMicrotask(() => bridge.fire("store://change", { path: pathOfRid.get(rid), resourceId: rid, key, value, exists: true }));
      return null;
    })
    .answer("plugin:store|has", (p) => file((p as { rid: number }).rid).has((p as { key: string }).key))
    .answer("plugin:store|save", null)
    .answer("plugin:resources|close", null)
    .answer("get_text_styles", () => state.styles)
    .answer("get_text_style", (p) => {
      const found = state.styles.find((s) => s.id === (p as { id: string }).id);
      if (!found) throw "Style not found";
      return found;
    })
    .answer("get_transcriptions", (p) => state.histories.get((p as { organizationId: string }).organizationId) ?? [])
    .answer("delete_transcription", (p) => {
      const { organizationId, timestamp } = p as { organizationId: string; timestamp: string };
      state.histories.set(
        organizationId,
        (state.histories.get(organizationId) ?? []).filter((r) => (r as { timestamp: string }).timestamp !== timestamp),
      );
      return null;
    })
    .answer("check_accessibility_permission", true)
    .answer("check_screen_capture_permission", false)
    .answer("plugin:os|platform", "linux");
  return state;
}
