import { expect, it } from "vitest";
import { INITIAL_DEMO, demoButton, demoDone, demoReducer, type DemoAction, type DemoState } from "./demoProgress";

const run = (actions: DemoAction[], from: DemoState = INITIAL_DEMO) => actions.reduce(demoReducer, from);
const hold: DemoAction[] = [
  { type: "shortcut", held: true },
  { type: "shortcut", held: false },
];

it.each<[string, DemoAction[], string[], ReturnType<typeof demoButton>]>([
  ["typing without ever holding the shortcut completes nothing", [{ type: "text", tab: "slack", text: "typed" }], [], null],
  ["holding once on the tab and then typing completes it", [...hold, { type: "text", tab: "slack", text: "typed" }], ["slack"], { kind: "next", tab: "email" }],
  ["blank text does not complete a held tab", [...hold, { type: "text", tab: "slack", text: "   " }], [], null],
  [
    "a completed tab stays completed when cleared",
    [...hold, { type: "text", tab: "slack", text: "hi" }, { type: "text", tab: "slack", text: "" }],
    ["slack"],
    { kind: "next", tab: "email" },
  ],
  [
    "switching tabs while held counts the new tab as held too",
    [{ type: "shortcut", held: true }, { type: "tab", tab: "notes" }, { type: "shortcut", held: false }, { type: "text", tab: "notes", text: "bread" }],
    ["notes"],
    null,
  ],
  [
    "dictating on Gmail completes Gmail only, and Next leads to Notes",
    [{ type: "tab", tab: "email" }, ...hold, { type: "text", tab: "email", text: "Hi" }, { type: "text", tab: "slack", text: "typed" }],
    ["email"],
    { kind: "next", tab: "notes" },
  ],
])("%s", (_, actions, completed, button) => {
  const state = run(actions);
  expect(state.completed).toEqual(completed);
  expect(demoButton(state)).toEqual(button);
});

it("is done once all three tabs are completed, whatever tab is shown", () => {
  const notesOnly = run([{ type: "tab", tab: "email" }, ...hold, { type: "text", tab: "email", text: "a" }, { type: "tab", tab: "notes" }, ...hold, { type: "text", tab: "notes", text: "b" }]);
  expect(demoDone(notesOnly)).toBe(false);
  expect(demoButton(notesOnly)).toBeNull();
  const all = run([{ type: "tab", tab: "slack" }, ...hold, { type: "text", tab: "slack", text: "c" }], notesOnly);
  expect(demoDone(all)).toBe(true);
  expect(demoButton(all)).toEqual({ kind: "finish" });
});
