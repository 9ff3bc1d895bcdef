import { describe, expect, it } from "vitest";
import { AppendList } from "./appendList";

describe("AppendList", () => {
  it("keeps every value as it was made, whichever value is appended to", () => {
    const a = AppendList.from([1, 2]);
    const b = a.append([3]);
    const c = a.append([9, 8]); // appended to an older value: b must not change
    const d = b.append([4]);
    expect([...a]).toEqual([1, 2]);
    expect([...b]).toEqual([1, 2, 3]);
    expect([...c]).toEqual([1, 2, 9, 8]);
    expect([...d]).toEqual([1, 2, 3, 4]);
    expect([d.at(-1), d.at(0), d.at(4), b.at(3)]).toEqual([4, 1, undefined, undefined]);
    expect(d.extends(b) && d.extends(a) && b.extends(a)).toBe(true);
    expect(c.extends(b) || b.extends(d)).toBe(false);
    expect(a.append([])).toBe(a);
  });

  it("keeps a copy of what it was made from", () => {
    const source = [1];
    const list = AppendList.from(source);
    source.push(2);
    expect(list.toArray()).toEqual([1]);
    expect(list.slice(-5, 9)).toEqual([1]);
  });
});
