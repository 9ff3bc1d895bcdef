// Renders a tree under the same providers as the page (state container, theme, services).
import { MantineProvider } from "@mantine/core";
import { Notifications } from "@mantine/notifications";
import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { Provider } from "react-redux";
import { AppServicesContext, type AppServices } from "../app/appServices";
import { appTheme } from "../app/theme";
import { makeStore, type AppStore, type RootState } from "../state/store";
import type { Membership, UserInfo } from "../state/types";

export function renderWithApp(ui: ReactNode, options: { store?: AppStore; services?: AppServices; state?: Partial<RootState> } = {}) {
  const store = options.store ?? makeStore(options.state);
  const result = render(
    <Provider store={store}>
      <MantineProvider theme={appTheme}>
        <AppServicesContext.Provider value={options.services ?? {}}>
          <Notifications />
          {ui}
        </AppServicesContext.Provider>
      </MantineProvider>
    </Provider>,
  );
  return { ...result, store };
}

export function membership(id: string, extra: Partial<Membership> = {}): Membership {
  return { organization_id: id, organization_name: `Org ${id}`, is_creator: true, is_personal: false, region: { name: "eu", api_host: "https://eu.example" }, ...extra };
}

export function userInfo(memberships: Membership[], extra: Partial<UserInfo> = {}): UserInfo {
  return { id: "u1", email: "ana@example.com", first_name: "Ana", last_name: "Lima", memberships, ...extra };
}

/** matchMedia answering max-width queries for a given window width, with change events. */
export function fakeViewport(initialWidth: number) {
  let width = initialWidth;
  const lists: Array<{ query: string; listeners: Set<(e: { matches: boolean }) => void>; last: boolean }> = [];
  const matches = (query: string) => {
    const m = /max-width:\s*(\d+)px/.exec(query);
    return m ? width <= Number(m[1]) : false;
  };
  window.matchMedia = ((query: string) => {
    const entry = { query, listeners: new Set<(e: { matches: boolean }) => void>(), last: matches(query) };
    lists.push(entry);
    return {
      get matches() {
        return matches(query);
      },
      media: query,
      onchange: null,
      addEventListener: (_: string, l: (e: { matches: boolean }) => void) => entry.listeners.add(l),
      removeEventListener: (_: string, l: (e: { matches: boolean }) => void) => entry.listeners.delete(l),
      addListener: (l: (e: { matches: boolean }) => void) => entry.listeners.add(l),
      removeListener: (l: (e: { matches: boolean }) => void) => entry.listeners.delete(l),
      dispatchEvent: () => false,
    } as unknown as MediaQueryList;
  }) as typeof window.matchMedia;
  return {
    resize(next: number) {
      width = next;
      for (const entry of lists) {
        const now = matches(entry.query);
        if (now !== entry.last) {
          entry.last = now;
          entry.listeners.forEach((l) => l({ matches: now }));
        }
      }
    },
  };
}
