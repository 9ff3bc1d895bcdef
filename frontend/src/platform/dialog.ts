// The dialog facility: native message boxes and file choosers, modal to the calling window.
import { invoke } from "./bridge";

export type DialogKind = "info" | "warning" | "error";

export interface DialogFilter {
  name: string;
  /** Without the dot: "wav". */
  extensions: string[];
}

export interface AskOptions {
  title: string;
  kind?: DialogKind;
  yesLabel?: string;
  noLabel?: string;
}

export interface MessageOptions {
  title: string;
  kind?: DialogKind;
  okLabel?: string;
}

export interface OpenOptions {
  title?: string;
  multiple?: boolean;
  directory?: boolean;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface SaveOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

/** A yes/no question; true only for yes. */
export function ask(message: string, options: AskOptions): Promise<boolean> {
  return invoke<boolean>("plugin:dialog|ask", {
    title: options.title,
    message,
    kind: options.kind ?? "info",
    yesLabel: options.yesLabel ?? "Yes",
    noLabel: options.noLabel ?? "No",
  });
}

/** A message with one button; resolves when it is closed. */
export function message(text: string, options: MessageOptions): Promise<void> {
  return invoke<null>("plugin:dialog|message", {
    title: options.title,
    message: text,
    kind: options.kind ?? "info",
    okLabel: options.okLabel ?? null,
  }).then(() => undefined);
}

/** Paths picked, or null when the chooser was cancelled. */
export function open(options: OpenOptions = {}): Promise<string[] | null> {
  return invoke<string[] | null>("plugin:dialog|open", {
    title: options.title ?? null,
    multiple: options.multiple ?? false,
    directory: options.directory ?? false,
    defaultPath: options.defaultPath ?? null,
    filters: options.filters ?? [],
  });
}

/** The path to save to, or null when cancelled. */
export function save(options: SaveOptions = {}): Promise<string | null> {
  return invoke<string | null>("plugin:dialog|save", {
    title: options.title ?? null,
    defaultPath: options.defaultPath ?? null,
    filters: options.filters ?? [],
  });
}
