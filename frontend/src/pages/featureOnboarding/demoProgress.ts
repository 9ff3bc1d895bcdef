// The voice-typing demo's progress: a tab counts as done once the shortcut was held on it and
// its field then holds text, so typing alone never completes a tab.

export const DEMO_TABS = ["slack", "email", "notes"] as const;
export type DemoTab = (typeof DEMO_TABS)[number];

export interface DemoState {
  active: DemoTab;
  /** Tabs on which the shortcut has been held. */
  held: DemoTab[];
  completed: DemoTab[];
  texts: Record<DemoTab, string>;
  /** Whether the shortcut is held right now. */
  holding: boolean;
}

export type DemoAction = { type: "shortcut"; held: boolean } | { type: "tab"; tab: DemoTab } | { type: "text"; tab: DemoTab; text: string };

export const INITIAL_DEMO: DemoState = { active: "slack", held: [], completed: [], texts: { slack: "", email: "", notes: "" }, holding: false };

const withTab = (list: DemoTab[], tab: DemoTab) => (list.includes(tab) ? list : [...list, tab]);

export function demoReducer(state: DemoState, action: DemoAction): DemoState {
  switch (action.type) {
    case "shortcut":
      return { ...state, holding: action.held, held: action.held ? withTab(state.held, state.active) : state.held };
    case "tab":
      return { ...state, active: action.tab, held: state.holding ? withTab(state.held, action.tab) : state.held };
    case "text": {
      const texts = { ...state.texts, [action.tab]: action.text };
      const completes = state.held.includes(action.tab) && action.text.trim() !== "";
      return { ...state, texts, completed: completes ? withTab(state.completed, action.tab) : state.completed };
    }
  }
}

export const demoDone = (state: DemoState) => DEMO_TABS.every((tab) => state.completed.includes(tab));

/** The bottom-right button: finish when all are done, else the next tab after a completed one. */
export function demoButton(state: DemoState): { kind: "finish" } | { kind: "next"; tab: DemoTab } | null {
  if (demoDone(state)) return { kind: "finish" };
  const index = DEMO_TABS.indexOf(state.active);
  if (state.completed.includes(state.active) && index < DEMO_TABS.length - 1) return { kind: "next", tab: DEMO_TABS[index + 1] };
  return null;
}
