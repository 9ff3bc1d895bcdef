import { describe, expect, it } from "vitest";
import { INITIAL_LIST_FILTERS, listFiltersReducer, type ListFilters, type ListFiltersAction } from "./listFilters";

const onPage = (page: number, extra: Partial<ListFilters> = {}): ListFilters => ({ ...INITIAL_LIST_FILTERS, page, ...extra });

describe("listFiltersReducer", () => {
  it.each<[string, ListFilters, ListFiltersAction, ListFilters]>([
    ["a tag chosen on page 3 returns to page 1", onPage(3), { type: "toggleTag", id: "t1" }, onPage(1, { tagIds: ["t1"] })],
    ["a tag chosen again is removed", onPage(2, { tagIds: ["t1", "t2"] }), { type: "toggleTag", id: "t1" }, onPage(1, { tagIds: ["t2"] })],
    ["clearing the filter returns to page 1", onPage(3, { tagIds: ["t1"] }), { type: "clearTags" }, onPage(1)],
    ["a new search returns to page 1", onPage(3), { type: "search", text: "sync" }, onPage(1, { search: "sync" })],
    ["the same search keeps the page", onPage(3, { search: "sync" }), { type: "search", text: "sync" }, onPage(3, { search: "sync" })],
    ["31 records: page 2 is the last", onPage(2), { type: "clamp", count: 31 }, onPage(2)],
    ["deletes that leave 30 records pull page 2 back to 1", onPage(2), { type: "clamp", count: 30 }, onPage(1)],
    ["no records at all: page 1", onPage(4), { type: "clamp", count: 0 }, onPage(1)],
  ])("%s", (_name, state, action, expected) => expect(listFiltersReducer(state, action)).toEqual(expected));
});
