// The start-up registry check the application starts with, and the services it registers.
import { renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { Provider } from "react-redux";
import { describe, expect, it } from "vitest";
import { removeFakeBridge } from "../platform/fakeBridge";
import { makeStore } from "../state/store";
import { FakeShell } from "../test/fakeShell";
import { project, REGION, serveTranscriptions } from "../test/fakeTranscriptions";
import { APP_SERVICE_KEYS, completeRegistry, type AppServices } from "./appServices";
import { appServices } from "./services";

describe("completeRegistry", () => {
  const full = Object.fromEntries(APP_SERVICE_KEYS.map((key) => [key, () => undefined])) as unknown as AppServices;

  it("accepts a registry that provides every service", () => {
    expect(completeRegistry(full)).toBe(full);
  });

  it("is what the application registers: every feature provides its service", () => {
    expect(() => completeRegistry(appServices)).not.toThrow();
  });

  it("refuses one with a service missing, naming it", () => {
    const { useProjects: _projects, checkForUpdates: _updates, ...rest } = full;
    expect(() => completeRegistry(rest)).toThrow("The start-up registry provides no checkForUpdates, useProjects");
  });
});

describe("the sidebar's projects", () => {
  it("are asked again each time the main layout comes back (after the onboarding, a sign-in, a reload)", async () => {
    const shell = new FakeShell();
    shell.signIn({ organizationId: "o1" });
    serveTranscriptions(shell, { records: [], projects: [project("p1")], tags: [] });
    const store = makeStore({ region: { regionName: "eu", regionBaseUrl: REGION } });
    const wrapper = ({ children }: { children: ReactNode }) => <Provider store={store}>{children}</Provider>;
    const asked = () => shell.requests.filter((r) => new URL(r.url).pathname === "/api/v1/projects/").length;
    const first = renderHook(() => appServices.useProjects!("o1"), { wrapper });
    await waitFor(() => expect(first.result.current).toHaveLength(1));
    first.unmount();
    expect(asked()).toBe(1);
    const again = renderHook(() => appServices.useProjects!("o1"), { wrapper });
    await waitFor(() => expect(asked()).toBe(2));
    again.unmount();
    removeFakeBridge();
  });
});
