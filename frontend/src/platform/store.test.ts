import { afterEach, expect, it } from "vitest";
import { installFakeBridge, removeFakeBridge } from "./fakeBridge";
import { load } from "./store";

afterEach(removeFakeBridge);

it("tells an absent key from a stored null and follows one key's changes", async () => {
  const fake = installFakeBridge();
  fake.answer("plugin:store|load", 3);
  fake.answer("plugin:store|get", (p: unknown) => ((p as { key: string }).key === "nulled" ? [null, true] : [null, false]));
  const store = await load("u1-settings.json");
  expect(await store.get("nulled")).toBeNull();
  expect(await store.get("missing")).toBeUndefined();

  const seen: unknown[] = [];
  await store.onKeyChange("hasSentFeedback", (v) => seen.push(v));
  fake.fire("store://change", { path: "other.json", resourceId: 4, key: "hasSentFeedback", value: 1, exists: true });
  fake.fire("store://change", { path: "u1-settings.json", resourceId: 3, key: "hasSentFeedback", value: true, exists: true });
  fake.fire("store://change", { path: "u1-settings.json", resourceId: 3, key: "hasSentFeedback", value: null, exists: false });
  expect(seen).toEqual([true, undefined]);
});
