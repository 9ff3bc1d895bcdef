import { expect, it } from "vitest";
import { encodeQuery, type QueryValue } from "./queryString";

it.each<[string, Record<string, QueryValue>, string]>([
  ["sorted keys, lists in order, undefined left out", { organization_id: "o1", offset: 0, limit: 30, tag_ids: ["t2", "t1"], search: undefined }, "limit=30&offset=0&organization_id=o1&tag_ids=t2&tag_ids=t1"],
  ["an empty list adds nothing", { tag_ids: [], limit: 5 }, "limit=5"],
  ["null is the bare key", { b: null, a: "x" }, "a=x&b"],
  ["strict encoding of ! ' ( ) * and the rest", { search: "it's (a) *big* deal! & more/é" }, "search=it%27s%20%28a%29%20%2Abig%2A%20deal%21%20%26%20more%2F%C3%A9"],
  ["keys are encoded too", { "a b": true }, "a%20b=true"],
  ["nothing at all", { search: undefined }, ""],
])("%s", (_name, params, expected) => {
  expect(encodeQuery(params)).toBe(expected);
});
