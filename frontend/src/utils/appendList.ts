// A list that only grows, whose values never change once made: appending to the newest value
// extends one shared array in place (no copy, whatever the length), appending to an older value
// copies its part first. A live transcript grows by a few entries many times a second for hours;
// copying it whole at each message made its cost grow with the meeting.
export class AppendList<T> implements Iterable<T> {
  readonly #items: T[];
  readonly length: number;

  private constructor(items: T[], length: number) {
    this.#items = items;
    this.length = length;
  }

  static empty<T>(): AppendList<T> {
    return new AppendList<T>([], 0);
  }

  /** A list of these items (copied: the caller keeps its array). */
  static from<T>(items: Iterable<T>): AppendList<T> {
    const copy = [...items];
    return new AppendList(copy, copy.length);
  }

  /** This list followed by `added`; this list itself is unchanged. */
  append(added: ReadonlyArray<T>): AppendList<T> {
    if (!added.length) return this;
    // Another value was appended to this one before: its entries past ours are not ours.
    const items = this.#items.length === this.length ? this.#items : this.#items.slice(0, this.length);
    for (const item of added) items.push(item);
    return new AppendList(items, items.length);
  }

  /** Entry i; a negative i counts from the end. */
  at(index: number): T | undefined {
    const i = index < 0 ? this.length + index : index;
    return i >= 0 && i < this.length ? this.#items[i] : undefined;
  }

  /** Whether this list starts with every entry of `earlier` (this one grew from it). */
  extends(earlier: AppendList<T>): boolean {
    return earlier.#items === this.#items && earlier.length <= this.length;
  }

  /** A copy of entries [start, end). */
  slice(start = 0, end = this.length): T[] {
    return this.#items.slice(Math.max(0, start), Math.min(end, this.length));
  }

  toArray(): T[] {
    return this.slice();
  }

  filter<S extends T>(keep: (item: T) => item is S): S[];
  filter(keep: (item: T) => boolean): T[];
  filter(keep: (item: T) => boolean): T[] {
    const out: T[] = [];
    for (let i = 0; i < this.length; i++) if (keep(this.#items[i])) out.push(this.#items[i]);
    return out;
  }

  *[Symbol.iterator](): Iterator<T> {
    for (let i = 0; i < this.length; i++) yield this.#items[i];
  }
}
