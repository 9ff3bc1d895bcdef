// The store facility: JSON key-value files in the application data directory, one in-memory
// copy per file shared by every window of the process.
import { invoke, listen, type UnlistenFn } from "./bridge";

export const STORE_CHANGE_EVENT = "store://change";

interface StoreChange {
  path: string;
  resourceId: number;
  key: string;
  value: unknown;
  exists: boolean;
}

export interface LoadOptions {
  /** false: written only by `save`; a number: written that many milliseconds after the last change. */
  autoSave?: false | number;
}

export class Store {
  readonly rid: number;
  readonly path: string;

  constructor(rid: number, path: string) {
    this.rid = rid;
    this.path = path;
  }

  #call<T>(cmd: string, extra: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(`plugin:store|${cmd}`, { rid: this.rid, ...extra });
  }

  /** The stored value, or undefined when the key is absent (a stored null stays null). */
  async get<T>(key: string): Promise<T | undefined> {
    const [value, exists] = await this.#call<[T, boolean]>("get", { key });
    return exists ? value : undefined;
  }

  set(key: string, value: unknown): Promise<void> {
    return this.#call<null>("set", { key, value: value === undefined ? null : value }).then(() => undefined);
  }

  has(key: string): Promise<boolean> {
    return this.#call<boolean>("has", { key });
  }

  /** Whether the key existed. */
  delete(key: string): Promise<boolean> {
    return this.#call<boolean>("delete", { key });
  }

  clear = () => this.#call<null>("clear").then(() => undefined);
  reset = () => this.#call<null>("reset").then(() => undefined);
  keys = () => this.#call<string[]>("keys");
  values = <T = unknown>() => this.#call<T[]>("values");
  entries = <T = unknown>() => this.#call<[string, T][]>("entries");
  length = () => this.#call<number>("length");
  reload = () => this.#call<null>("reload").then(() => undefined);
  save = () => this.#call<null>("save").then(() => undefined);
  close = () => invoke<null>("plugin:resources|close", { rid: this.rid }).then(() => undefined);

  /** Every change of this file, from any window. */
  onChange<T = unknown>(handler: (key: string, value: T | undefined) => void): Promise<UnlistenFn> {
    return listen<StoreChange>(STORE_CHANGE_EVENT, ({ payload }) => {
      if (payload.path === this.path) handler(payload.key, payload.exists ? (payload.value as T) : undefined);
    });
  }

  /** Changes of one key of this file, from any window. */
  onKeyChange<T = unknown>(key: string, handler: (value: T | undefined) => void): Promise<UnlistenFn> {
    return this.onChange<T>((changed, value) => {
      if (changed === key) handler(value);
    });
  }
}

/** Opens (or finds already open) the store file with this plain file name. */
export async function load(path: string, options: LoadOptions = {}): Promise<Store> {
  const rid = await invoke<number>("plugin:store|load", { path, autoSave: options.autoSave ?? false });
  return new Store(rid, path);
}

/** The store of a file another caller has opened, or null. */
export async function getStore(path: string): Promise<Store | null> {
  const rid = await invoke<number | null>("plugin:store|get_store", { path });
  return rid === null ? null : new Store(rid, path);
}
