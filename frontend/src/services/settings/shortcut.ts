// The dictation shortcut as the user file keeps it and the native side receives it.
import { getPlatformName } from "../../utils/platformName";
import { getFromUserStore, saveToUserStore } from "./stores";

export interface Shortcut {
  modifiers: string[];
  /** A key name ("fn", a letter, "Space", …), or empty for a shortcut of modifiers only. */
  key: string;
}

export const SHORTCUT_STORE_KEY = "shortcut";

const MODIFIERS = ["Control", "Meta", "Alt", "Shift"];

export const DEFAULT_SHORTCUTS: Readonly<Record<"macos" | "windows" | "linux", Shortcut>> = {
  macos: { modifiers: [], key: "fn" },
  windows: { modifiers: ["ControlLeft", "MetaLeft"], key: "" },
  linux: { modifiers: ["ShiftLeft", "MetaLeft"], key: "" },
};

/** The default of a platform name; other names get the Linux one, this build's platform. */
export function defaultShortcut(platform: string | undefined): Shortcut {
  const chosen = DEFAULT_SHORTCUTS[platform as keyof typeof DEFAULT_SHORTCUTS] ?? DEFAULT_SHORTCUTS.linux;
  return { modifiers: [...chosen.modifiers], key: chosen.key };
}

export async function platformDefaultShortcut(): Promise<Shortcut> {
  return defaultShortcut(await getPlatformName().catch(() => undefined));
}

export function isModifierKey(name: string): boolean {
  return MODIFIERS.some((m) => name === m || name === `${m}Left` || name === `${m}Right`);
}

// A modifier without a side stands for its left one.
const sided = (name: string) => (MODIFIERS.includes(name) ? `${name}Left` : name);

export function normalizeShortcut(shortcut: Shortcut): Shortcut {
  return { modifiers: shortcut.modifiers.map(sided), key: sided(shortcut.key) };
}

function isShortcut(value: unknown): value is Shortcut {
  if (!value || typeof value !== "object") return false;
  const s = value as Record<string, unknown>;
  return typeof s.key === "string" && Array.isArray(s.modifiers) && s.modifiers.every((m) => typeof m === "string");
}

/** The stored shortcut, normalised (and written back when that changed it), or the platform default. */
export async function loadShortcut(): Promise<Shortcut> {
  const stored = await getFromUserStore(SHORTCUT_STORE_KEY);
  if (!isShortcut(stored)) return platformDefaultShortcut();
  const normalized = normalizeShortcut(stored);
  if (normalized.key !== stored.key || normalized.modifiers.join(",") !== stored.modifiers.join(",")) await saveToUserStore(SHORTCUT_STORE_KEY, normalized);
  return normalized;
}

/**
 * The key names that say what the native side watches for a shortcut, in order. A shortcut of
 * modifiers only, or with the fn key, is watched key by key and keeps its sides; any other is
 * registered as a global hot key, which does not tell left from right, so its modifiers show
 * without a side.
 */
export function shownShortcutNames(shortcut: Shortcut): string[] {
  const hotKey = shortcut.key !== "" && shortcut.key.toLowerCase() !== "fn" && !isModifierKey(shortcut.key);
  const modifiers = hotKey ? shortcut.modifiers.map((m) => m.replace(/(Left|Right)$/, "")) : shortcut.modifiers;
  return [...modifiers, ...(shortcut.key ? [shortcut.key] : [])];
}

const LABELS: Record<string, string> = {
  Control: "Ctrl",
  ControlLeft: "Ctrl Left",
  ControlRight: "Ctrl Right",
  Meta: "Cmd",
  MetaLeft: "Cmd Left",
  MetaRight: "Cmd Right",
  Alt: "Alt",
  AltLeft: "Alt Left",
  AltRight: "Alt Right",
  Shift: "⇧",
  ShiftLeft: "⇧ Left",
  ShiftRight: "⇧ Right",
  " ": "Space",
  ArrowUp: "↑",
  ArrowDown: "↓",
  ArrowLeft: "←",
  ArrowRight: "→",
  Escape: "Esc",
  Backspace: "⌫",
  Delete: "Del",
  Enter: "↵",
};

/** How a key name is shown; the Meta keys read "Win" on Windows and "Super" on Linux. */
export function getShortcutKeyLabel(name: string, platform?: string): string {
  const meta = name === "Meta" || name === "MetaLeft" || name === "MetaRight";
  if (meta && platform === "windows") return "Win";
  if (meta && platform === "linux") return `Super${name.slice(4) ? ` ${name.slice(4)}` : ""}`;
  return LABELS[name] ?? name;
}
